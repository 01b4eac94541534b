// make bench-web: the game's races in each engine (Chromium, Firefox, WebKitGTK, as the page's
// tests drive them: tests/web/harness.mjs) against their replay, with what they cost, side by
// side. It prints figures and passes or fails nothing; the last lines hold them, one an engine.
//   node web-bench.mjs BUILD-WEB RACE-SIM [--engines a,b] [--races N] [--rounds N] [--loads N] [--parts]
// In each engine, `rounds` times: a session of races back to back on the test page
// (tests/web/page_main.cpp), each pressed as soon as the last ended, then its floor: a bare page
// that wakes at the same session's moments and repaints each moving runner's strip the plain way
// (the track's piece under it, then the runner's frame), as long. Of the game's sessions: the
// races against race-sim's replay of their press times; the lateness of each wake-up against the
// earliest due time it served; the stretch of each lane's race (its wall time over the sum of its
// paces); paints and the area repainted per wake-up. Of both: the CPU of the engine's renderer
// (the process that runs the page), of its main thread alone, and of the rest of the browser,
// and the game's ratio to the floor round by round. And, over fresh loads of the shipped page,
// the time from navigation to its first frame. Each engine runs in a process of its own (the
// harness serves one engine).
// With --parts, each round also runs the game with the canvas's drawing calls made no-ops, and
// the floor with its drawImage a no-op: what the game's program (its wake-ups, the trimming, the
// page's half, the engine compiling them) costs beyond the floor's timers, apart from what the
// drawing costs beyond the floor's.
import {spawn} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {processTree} from './process_tree.mjs';

const [build, raceSim] = process.argv.slice(2);
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const races = Number(option('--races', 5)),
  rounds = Number(option('--rounds', 2));
const loads = Number(option('--loads', 7));
const engineList = option('--engines', 'chromium,firefox,webkit').split(',');
const parts = process.argv.includes('--parts');
if (!build || !raceSim) {
  console.error(
    'usage: node web-bench.mjs BUILD-WEB RACE-SIM [--engines a,b] [--races N] [--rounds N] [--loads N] [--parts]',
  );
  process.exit(2);
}
process.env.VIRDALON_WEB_NPM ||= join(resolve(build), 'npm');

const percentile = (values, p) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b),
    half = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
};
const f = (value, digits) => (Number.isFinite(value) ? value.toFixed(digits) : 'n/a');

// The engine's processes under `game`: its renderer (Chromium's renderers, Firefox's content
// processes for tabs, WebKit's web process) and the rest (the browser itself, its GPU, network
// and other helpers, WebKitGTK's X server).
// A command line as /proc gives it (Chromium's, rewritten, as one string).
const renderers = {
  chromium: (command) => / --type=renderer /.test(command),
  firefox: (command) => / -contentproc .* tab $/.test(command),
  webkit: (command) => /\/WebKitWebProcess /.test(command),
};
function processes(game, engine) {
  const all = processTree(game.pid);
  return {
    renderer: all.filter(({command}) => renderers[engine](command)).map(({pid}) => pid),
    rest: [
      ...all.filter(({command}) => !renderers[engine](command)).map(({pid}) => pid),
      ...game.also,
    ],
  };
}
// utime + stime of a process in clock ticks (USER_HZ, 100 on Linux); 0 once it is gone.
function cpuTicks(pid) {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}
// The same of a process's main thread alone: where the page's script, its paints and its
// timers run, in every engine.
const mainTicks = (pid) => cpuTicks(`${pid}/task/${pid}`);
// Starts a meter of the engine's CPU; its `stop()` gives each part's share of one core, in %.
function meter(game, engine) {
  const pids = processes(game, engine);
  const sum = (list, ticks = cpuTicks) => list.reduce((total, pid) => total + ticks(pid), 0);
  const before = {
    renderer: sum(pids.renderer),
    main: sum(pids.renderer, mainTicks),
    rest: sum(pids.rest),
    wall: performance.now(),
  };
  return () => {
    const wallS = (performance.now() - before.wall) / 1000;
    const share = (ticks) => (ticks / 100 / wallS) * 100;
    const given = pids.renderer.length > 0;
    return {
      wallS,
      renderer: given ? share(sum(pids.renderer) - before.renderer) : NaN,
      main: given ? share(sum(pids.renderer, mainTicks) - before.main) : NaN,
      rest: share(sum(pids.rest) - before.rest),
    };
  };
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

// The floor's page: a canvas as the game's (its size, its options) over a track made once, and
// two runner frames; `floorRun(moments)` wakes at each moment, from now, by one timer at a time,
// as the game's clock does, and repaints the strips given for it.
const floorScript = `
const lanes = [22, 97, 172, 247, 322];
window.floorRun = (moments) => {
  const canvas = document.querySelector('canvas');
  const context = canvas.getContext('2d', {alpha: false, desynchronized: true});
  const track = document.createElement('canvas');
  [track.width, track.height] = [940, 536];
  const t = track.getContext('2d');
  const sky = t.createLinearGradient(0, 0, 0, 536);
  sky.addColorStop(0, '#f4fbe8');
  sky.addColorStop(1, '#d8f5a8');
  t.fillStyle = sky;
  t.fillRect(0, 0, 940, 536);
  t.fillStyle = '#fff';
  for (const top of lanes) t.fillRect(60, top - 8, 855, 64);
  const frames = [0, 1].map((phase) => {
    const frame = document.createElement('canvas');
    frame.width = frame.height = 48;
    const c = frame.getContext('2d');
    c.fillStyle = '#fff';
    c.fillRect(0, 0, 48, 48);
    c.fillStyle = '#000';
    c.beginPath();
    c.ellipse(24, 24, 16, 9, 0, 0, 2 * Math.PI);
    c.fill();
    for (let leg = 0; leg < 3; ++leg) c.fillRect(12 + 10 * leg + 3 * phase, 8, 2, 32);
    return frame;
  });
  context.drawImage(track, 0, 0);
  const start = performance.now();
  let next = 0;
  window.floorLate = [];
  const wake = () => {
    window.floorLate.push(performance.now() - start - moments[next].at);
    for (const [lane, left, frame] of moments[next].strips) {
      const top = lanes[lane - 1];
      context.drawImage(track, left - 10, top, 58, 48, left - 10, top, 58, 48);
      context.drawImage(frames[frame], left, top);
    }
    if (++next < moments.length) setTimeout(wake, Math.max(0, moments[next].at - (performance.now() - start)));
    else window.floorDone = true;
  };
  setTimeout(wake, moments[0].at);
};
`;

// The moments of a session's steps, from its first press, each with the strips it repaints.
function momentsOf(lines) {
  const first = Number(lines.find((line) => / press$/.test(line)).split(' ')[0]);
  const byMoment = new Map();
  for (const line of lines) {
    const step = /^(\d+) step lane=(\d) .* left=(-?\d+) frame=([AB])/.exec(line);
    if (!step) continue;
    const at = Number(step[1]) - first;
    if (!byMoment.has(at)) byMoment.set(at, []);
    byMoment.get(at).push([Number(step[2]), Number(step[3]), step[4] === 'A' ? 0 : 1]);
  }
  return [...byMoment].map(([at, strips]) => ({at, strips}));
}

async function oneEngine(engine) {
  const h = await import('../tests/web/harness.mjs');
  const log = (text) => console.error(`${engine}: ${text}`);

  // `undrawn`: the canvas's drawing calls made no-ops once the first frame is up.
  async function gameSession(undrawn = false) {
    const server = await h.serve(join(build, 'test-page'));
    const game = await h.openGame(server.url);
    try {
      const {page} = game;
      if (undrawn)
        await page.evaluate(() => {
          const calls = ['drawImage', 'fillRect', 'fillText', 'clip', 'save', 'restore'];
          for (const name of [...calls, 'rect', 'beginPath', 'setTransform'])
            CanvasRenderingContext2D.prototype[name] = () => {};
        });
      const paints = await h.countPaints(page);
      const area = () => page.evaluate(() => Module._virdalon_test_painted_area());
      const areaBefore = await area();
      // Watched rarely, through a count that costs the page little to read.
      const finished = () => page.evaluate(() => Module._virdalon_test_finished());
      const stop = meter(game, engine);
      for (let race = 1; race <= races; ++race) {
        await page.click('[data-name="Button1"]');
        await h.until(`race ${race}`, async () => (await finished()) === 5 * race, 60000, 250);
      }
      const cpu = stop();
      const read = async (name) =>
        (await page.evaluate((n) => UTF8ToString(Module[n]()), name))
          .split('\n')
          .filter((line) => line);
      const lines = await h.trace(page);
      const walls = (await read('_virdalon_test_walls')).map(Number);
      const wakeUps = (await read('_virdalon_test_wakeups')).map((w) => w.split(' ').map(Number));
      return {
        lines,
        walls,
        wakeUps,
        paints: await paints(),
        repainted: (await area()) - areaBefore,
        stalls: await page.evaluate(() => Module._virdalon_test_stalls()),
        cpu,
        problems: await game.problems(),
      };
    } finally {
      await game.close();
      server.close();
    }
  }

  async function floorSession(moments, undrawn = false) {
    const dir = mkdtempSync(join(tmpdir(), 'virdalon-floor-'));
    writeFileSync(
      join(dir, 'index.html'),
      '<!DOCTYPE html><html><head><meta charset="utf-8"><title>floor</title>' +
        '<style>html, body { margin: 0; }</style><script src="floor.js"></script></head><body>' +
        '<div class="virdalon-form"><canvas width="940" height="536"></canvas></div></body></html>',
    );
    writeFileSync(join(dir, 'floor.js'), floorScript);
    const server = await h.serve(dir);
    const game = await h.openGame(server.url);
    try {
      if (undrawn)
        await game.page.evaluate(() => {
          CanvasRenderingContext2D.prototype.drawImage = () => {};
        });
      const stop = meter(game, engine);
      await game.page.evaluate((m) => window.floorRun(m), moments);
      await h.until(
        'the floor to end',
        () => game.page.evaluate(() => window.floorDone === true),
        moments[moments.length - 1].at + 60000,
        250,
      );
      return {cpu: stop(), late: await game.page.evaluate(() => window.floorLate)};
    } finally {
      await game.close();
      server.close();
      rmSync(dir, {recursive: true, force: true});
    }
  }

  // From navigation to the first frame the game painted, on the shipped page.
  async function firstFrames() {
    const server = await h.serve(join(build, 'page'));
    const times = [];
    try {
      for (let i = 0; i < loads; ++i) {
        const game = await h.openGame(server.url);
        times.push(
          await game.page.evaluate(
            () => performance.getEntriesByName('virdalon-first-frame')[0].startTime,
          ),
        );
        await game.close();
      }
    } finally {
      server.close();
    }
    return times;
  }

  const sessions = [],
    floors = [],
    undrawn = [],
    floorsUndrawn = [];
  for (let round = 1; round <= rounds; ++round) {
    log(`round ${round}: the game`);
    sessions.push(await gameSession());
    log(`round ${round}: its floor`);
    const moments = momentsOf(sessions[round - 1].lines);
    floors.push(await floorSession(moments));
    if (!parts) continue;
    log(`round ${round}: the game undrawn`);
    undrawn.push((await gameSession(true)).cpu);
    log(`round ${round}: its floor undrawn`);
    floorsUndrawn.push((await floorSession(moments, true)).cpu);
  }
  log('first frames');
  const frames = await firstFrames();

  let equal = 0,
    all = 0;
  const stretches = [],
    late = [],
    ratios = [];
  let delivering = 0,
    steps = 0,
    paints = 0,
    repainted = 0,
    stalls = 0,
    wallS = 0;
  const problems = [];
  sessions.forEach((session, i) => {
    const real = split(session.lines),
      replay = split(h.replay(raceSim, h.pressTimes(session.lines)));
    equal += real.filter((race, r) => JSON.stringify(race) === JSON.stringify(replay[r])).length;
    all += real.length;
    // A lane's race: from its press on the wall clock to its place step, over the moments between.
    let pressMoment = 0,
      pressWall = 0;
    session.lines.forEach((line, l) => {
      const moment = Number(line.split(' ')[0]);
      if (/ press$/.test(line)) [pressMoment, pressWall] = [moment, session.walls[l]];
      else if (/ place=/.test(line))
        stretches.push((session.walls[l] - pressWall) / (moment - pressMoment));
    });
    late.push(...session.wakeUps.map((w) => w[0]));
    delivering += session.wakeUps.length;
    steps += session.lines.filter((line) => / step /.test(line)).length;
    paints += session.paints;
    repainted += session.repainted;
    stalls += session.stalls;
    wallS += session.cpu.wallS;
    problems.push(...session.problems);
    ratios.push(session.cpu.renderer / floors[i].cpu.renderer);
  });
  return {
    engine,
    browser: h.browsers[engine],
    equal,
    races: all,
    lateP50: percentile(late, 0.5),
    lateP99: percentile(late, 0.99),
    lateMax: Math.max(...late),
    over1ms: (100 * late.filter((l) => l > 1).length) / late.length,
    stretch: median(stretches),
    stretchMax: Math.max(...stretches),
    renderer: sessions.map((s) => s.cpu.renderer),
    main: sessions.map((s) => s.cpu.main),
    floorMain: floors.map((s) => s.cpu.main),
    rest: sessions.map((s) => s.cpu.rest),
    floorRenderer: floors.map((s) => s.cpu.renderer),
    floorRest: floors.map((s) => s.cpu.rest),
    undrawn: undrawn.map((c) => c.renderer),
    floorUndrawn: floorsUndrawn.map((c) => c.renderer),
    floorLateP50: percentile(
      floors.flatMap((s) => s.late),
      0.5,
    ),
    ratios,
    wakeUpsPerS: delivering / wallS,
    stepsPerS: steps / wallS,
    paints,
    delivering,
    repaintedPerWakeUp: repainted / delivering,
    stalls,
    firstFrame: median(frames),
    frames,
    problems,
  };
}

// One engine's figures, as JSON on a line of their own, for the run of all of them.
const one = option('--one', null);
if (one) {
  process.env.VIRDALON_ENGINE = one;
  const result = await oneEngine(one);
  console.log(`RESULT ${JSON.stringify(result)}`);
  process.exit(0);
}

const results = [];
for (const engine of engineList) {
  const args = [
    fileURLToPath(import.meta.url),
    build,
    raceSim,
    '--one',
    engine,
    '--races',
    String(races),
    '--rounds',
    String(rounds),
    '--loads',
    String(loads),
    ...(parts ? ['--parts'] : []),
  ];
  const child = spawn(process.execPath, args, {
    env: {...process.env, VIRDALON_ENGINE: engine},
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let out = '';
  child.stdout.on('data', (data) => (out += data));
  const code = await new Promise((done) => child.on('exit', done));
  const line = out.split('\n').find((l) => l.startsWith('RESULT '));
  if (code !== 0 || !line) {
    console.log(`${engine}: the bench did not finish (exit ${code})`);
    results.push({engine, failed: true});
  } else {
    results.push(JSON.parse(line.slice('RESULT '.length)));
  }
}

const done = results.filter((r) => !r.failed);
const each = (fn) => done.map((r) => fn(r).padEnd(26)).join('');
const pct = (values) => values.map((v) => f(v, 2)).join(' / ');
const row = (name, fn) => console.log(`  ${name.padEnd(34)}${each(fn)}`);
console.log(
  `The page in ${done.length} engines, ${races} races a session, ${rounds} sessions each alternated ` +
    `with its floor (a bare page repainting the same moments' strips); CPU in % of one core, round by round`,
);
row('', (r) => r.engine);
row('races equal to the replay', (r) => `${r.equal}/${r.races}`);
row('lateness of a wake-up p50 / p99', (r) => `${f(r.lateP50, 3)} / ${f(r.lateP99, 3)} ms`);
row('  max; over 1 ms late', (r) => `${f(r.lateMax, 2)} ms; ${f(r.over1ms, 2)} %`);
row('stretch, median (max)', (r) => `${f(r.stretch, 5)} (${f(r.stretchMax, 5)})`);
row('renderer CPU, the game', (r) =>
  r.renderer.every(Number.isFinite) ? pct(r.renderer) : 'not given by the engine',
);
row('renderer CPU, the floor', (r) =>
  r.floorRenderer.every(Number.isFinite) ? pct(r.floorRenderer) : 'not given by the engine',
);
row('  its main thread, game', (r) =>
  r.main.every(Number.isFinite) ? pct(r.main) : 'not given by the engine',
);
row('  its main thread, floor', (r) =>
  r.floorMain.every(Number.isFinite) ? pct(r.floorMain) : 'not given by the engine',
);
row('game / floor, renderer', (r) =>
  r.ratios.every(Number.isFinite) ? r.ratios.map((v) => f(v, 2)).join(' / ') : 'n/a',
);
if (parts) {
  row('renderer CPU, the game undrawn', (r) => pct(r.undrawn));
  row('renderer CPU, the floor undrawn', (r) => pct(r.floorUndrawn));
  // Medians: the program's cost beyond the floor's timers, and the drawing's beyond the floor's.
  row('  game - floor, undrawn', (r) => f(median(r.undrawn) - median(r.floorUndrawn), 2));
  row("  game's drawing - floor's", (r) =>
    f(
      median(r.renderer) - median(r.undrawn) - (median(r.floorRenderer) - median(r.floorUndrawn)),
      2,
    ),
  );
}
row('rest of the browser, the game', (r) => pct(r.rest));
row('rest of the browser, the floor', (r) => pct(r.floorRest));
row('floor lateness p50', (r) => `${f(r.floorLateP50, 3)} ms`);
row('wake-ups / steps a second', (r) => `${f(r.wakeUpsPerS, 0)} / ${f(r.stepsPerS, 0)}`);
row('paints / delivering wake-ups', (r) => `${r.paints} / ${r.delivering}`);
row('repainted per wake-up', (r) => `${f(r.repaintedPerWakeUp, 0)} px`);
row('stalls paused over', (r) => String(r.stalls));
row('navigation to first frame', (r) => `${f(r.firstFrame, 1)} ms (of ${r.frames.length})`);
console.log(
  `  renderer: Chromium's renderer processes, Firefox's tab content processes, WebKit's web process;`,
);
console.log(
  `  the rest: every other process of the browser (and WebKitGTK's X server). The form is ${940 * 536} px.`,
);
for (const r of done) {
  if (r.problems.length) console.log(`  ${r.engine}'s console said: ${r.problems.join('; ')}`);
  console.log(
    `${r.engine}: replay_equal=${r.equal}/${r.races} stretch=${f(r.stretch, 5)} ` +
      `p50_late_ms=${f(r.lateP50, 3)} p99_late_ms=${f(r.lateP99, 3)} ` +
      `renderer_cpu_pct=${f(median(r.renderer), 2)} floor_renderer_cpu_pct=${f(median(r.floorRenderer), 2)} ` +
      `game_over_floor=${f(median(r.ratios), 2)} first_frame_ms=${f(r.firstFrame, 1)}`,
  );
}
for (const r of results.filter((x) => x.failed)) console.log(`${r.engine}: no figures`);
process.exit(results.some((r) => r.failed) ? 1 : 0);
