// make bench-web: the game's races in Debian's headless Chromium against their replay, with what
// they cost. It prints figures and passes or fails nothing; the last line holds them all.
//   node web-bench.mjs BUILD-WEB RACE-SIM [--races N] [--loads N]
// Races back to back on the test page (tests/web/page_main.cpp), each pressed as soon as the
// last ended, each compared with race-sim's replay of the session's press times; the lateness
// of each wake-up against the earliest due time it served; the stretch of each lane's race (its
// wall time over the sum of its paces); the CPU of the page's renderer process, and of
// Chromium's GPU process, which composites the frames, over the races, beside a bare page's for as
// many frames; paints and the area repainted per wake-up; and, over fresh loads of the shipped page, the time from
// navigation to its first frame.
import {readFileSync, readdirSync} from 'node:fs';
import {join, resolve} from 'node:path';

const [build, raceSim] = process.argv.slice(2);
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const races = option('--races', 5), loads = option('--loads', 7);
if (!build || !raceSim) {
  console.error('usage: node web-bench.mjs BUILD-WEB RACE-SIM [--races N] [--loads N]');
  process.exit(2);
}
process.env.VIRDALON_WEB_NPM ||= join(resolve(build), 'npm');
const h = await import('../tests/web/harness.mjs');

const percentile = (values, p) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};
const median = (values) => percentile(values, 0.5);

// utime + stime of a process in clock ticks (USER_HZ, 100 on Linux); 0 once it is gone.
function cpuTicks(pid) {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}
// The browser's descendants (its renderers are the zygote's children) of Chromium's --type `type`.
function descendants(browserPid, type) {
  const parents = new Map(), commands = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      parents.set(Number(pid), Number(readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]));
      commands.set(Number(pid), readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
    } catch {
      // gone meanwhile
    }
  }
  const under = (pid) => {
    for (let at = parents.get(pid); at; at = parents.get(at)) if (at === browserPid) return true;
    return false;
  };
  return [...commands].filter(([pid, command]) => under(pid) && command.includes(`--type=${type}`))
      .map(([pid]) => pid);
}
const sum = (pids) => pids.reduce((total, pid) => total + cpuTicks(pid), 0);

async function racesSession() {
  const server = await h.serve(join(build, 'test-page'));
  const game = await h.openGame(server.url);
  try {
    const {page} = game;
    const browserPid = game.browser.process().pid;
    const paints = await h.countPaints(page);
    const area = () => page.evaluate(() => Module._virdalon_test_painted_area());
    const areaBefore = await area();
    const renderers = descendants(browserPid, 'renderer'), gpu = descendants(browserPid, 'gpu-process');
    const before = {renderer: sum(renderers), gpu: sum(gpu), wall: performance.now()};
    // Watched rarely, through a count that costs the page little to read.
    const finished = () => page.evaluate(() => Module._virdalon_test_finished());
    for (let race = 1; race <= races; ++race) {
      await page.click('[data-name="Button1"]');
      await h.until(`race ${race}`, async () => (await finished()) === 5 * race, 60000, 250);
    }
    const wallS = (performance.now() - before.wall) / 1000;
    const cpu = {renderer: (sum(renderers) - before.renderer) / 100 / wallS * 100,
                 gpu: (sum(gpu) - before.gpu) / 100 / wallS * 100};
    const lines = await h.trace(page);
    const walls = (await page.evaluate(() => UTF8ToString(Module._virdalon_test_walls())))
        .split('\n').filter((w) => w).map(Number);
    const wakeUps = (await page.evaluate(() => UTF8ToString(Module._virdalon_test_wakeups())))
        .split('\n').filter((w) => w).map((w) => w.split(' ').map(Number));
    const painted = await paints();
    const repainted = (await area()) - areaBefore;
    const stalls = await page.evaluate(() => Module._virdalon_test_stalls());
    return {lines, walls, wakeUps, paints: painted, repainted, stalls, cpu, wallS, problems: game.problems};
  } finally {
    await game.close();
    server.close();
  }
}

// The same browser's cost of frames alone: a bare page that fills a 48 x 48 square of a canvas
// like the game's (its size, its options) as often as the game's wake-ups come, for `seconds`.
async function bareFrames(perSecond, seconds) {
  const server = await h.serve(join(build, 'page'));  // for an origin; the page is set below
  const game = await h.openGame(server.url);
  try {
    const {page} = game;
    await page.evaluate((interval) => {
      document.body.innerHTML = '<canvas width="940" height="536"></canvas>';
      const context = document.querySelector('canvas').getContext('2d', {alpha: false, desynchronized: true});
      let x = 0;
      setInterval(() => {
        context.fillStyle = x % 20 ? '#f00' : '#0f0';
        context.fillRect(x % 900, 10, 48, 48);
        x += 10;
      }, interval);
    }, 1000 / perSecond);
    const renderers = descendants(game.browser.process().pid, 'renderer');
    const before = sum(renderers);
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    return (sum(renderers) - before) / seconds;
  } finally {
    await game.close();
    server.close();
  }
}

// Each race's lines, from its press to the line before the next press.
function split(lines) {
  const out = [];
  for (const line of lines) {
    if (/ press$/.test(line)) out.push([]);
    if (out.length) out[out.length - 1].push(line);
  }
  return out;
}

// From navigation to the first frame the game painted, on the shipped page.
async function firstFrames() {
  const server = await h.serve(join(build, 'page'));
  const times = [];
  try {
    for (let i = 0; i < loads; ++i) {
      const game = await h.openGame(server.url);
      times.push(await game.page.evaluate(
          () => performance.getEntriesByName('virdalon-first-frame')[0].startTime));
      await game.close();
    }
  } finally {
    server.close();
  }
  return times;
}

const session = await racesSession();
const replayed = h.replay(raceSim, h.pressTimes(session.lines));
const real = split(session.lines), replay = split(replayed);
const equal = real.filter((race, i) => JSON.stringify(race) === JSON.stringify(replay[i])).length;
// A lane's race: from its press on the wall clock to its place step, over the moments between.
const stretches = [];
let pressMoment = 0, pressWall = 0;
session.lines.forEach((line, i) => {
  const moment = Number(line.split(' ')[0]);
  if (/ press$/.test(line)) [pressMoment, pressWall] = [moment, session.walls[i]];
  else if (/ place=/.test(line)) stretches.push((session.walls[i] - pressWall) / (moment - pressMoment));
});
const late = session.wakeUps.map((w) => w[0]);
const delivering = session.wakeUps.length, steps = session.lines.filter((l) => / step /.test(l)).length;
const frames = await firstFrames();
const bare = await bareFrames(Math.max(1, Math.round(delivering / session.wallS)), 5);

const f = (value, digits) => Number.isFinite(value) ? value.toFixed(digits) : 'n/a';
console.log(`The page in headless Chromium (${h.chromium}), ${real.length} races back to back`);
console.log(`  equal to the replay         ${equal}/${real.length}`);
console.log(`  lateness of a wake-up       p50 ${f(percentile(late, 0.5), 3)} ms, p99 ${f(percentile(late, 0.99), 3)} ms, max ${f(Math.max(...late), 2)} ms`);
console.log(`                              p90 ${f(percentile(late, 0.9), 3)} ms, p95 ${f(percentile(late, 0.95), 3)} ms`);
console.log(`  wake-ups over 1 ms late     ${f(100 * late.filter((l) => l > 1).length / late.length, 2)} %`);
console.log(`  stretch (median)            ${f(median(stretches), 5)} (max ${f(Math.max(...stretches), 5)})`);
console.log(`  CPU over the races          renderer ${f(session.cpu.renderer, 2)} %, GPU process ${f(session.cpu.gpu, 2)} %`);
console.log(`  CPU of a bare page's frames renderer ${f(bare, 2)} % (one square filled per wake-up, as often)`);
console.log(`  wake-ups / steps a second   ${f(delivering / session.wallS, 0)} / ${f(steps / session.wallS, 0)}`);
console.log(`  paints / delivering wake-ups ${session.paints} / ${delivering}`);
console.log(`  repainted per wake-up       ${f(session.repainted / delivering, 0)} px (the form: ${940 * 536} px)`);
console.log(`  stalls paused over          ${session.stalls}`);
console.log(`  navigation to first frame   median ${f(median(frames), 1)} ms of ${frames.length} loads (${frames.map((t) => f(t, 0)).join(', ')})`);
if (session.problems.length) console.log(`  the page's console said:    ${session.problems.join('; ')}`);
console.log(`replay_equal=${equal}/${real.length} stretch=${f(median(stretches), 5)} ` +
            `p50_late_ms=${f(percentile(late, 0.5), 3)} p99_late_ms=${f(percentile(late, 0.99), 3)} ` +
            `renderer_cpu_pct=${f(session.cpu.renderer, 2)} gpu_cpu_pct=${f(session.cpu.gpu, 2)} ` +
            `bare_renderer_cpu_pct=${f(bare, 2)} ` +
            `first_frame_ms=${f(median(frames), 1)}`);
