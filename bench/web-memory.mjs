// The page's memory after the ratio changed twenty times and came back to 1, beside a fresh
// page's in the same run: what the page keeps of the ratios it was drawn at. It prints figures
// and passes or fails nothing; the last line holds them all.
//   node web-memory.mjs BUILD-WEB [--rounds N]
// Memory is the proportional set size of the page's renderer and of Chromium's GPU process
// (which holds the canvases' pixels), after a garbage collection; each round opens a fresh
// page, measures it, steps the ratio 1.1 ... 5 and back to 1 (twenty changes), and measures
// again.
import {readFileSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {processTree} from './process_tree.mjs';

const [build] = process.argv.slice(2);
const at = process.argv.indexOf('--rounds');
const rounds = at > 0 ? Number(process.argv[at + 1]) : 3;
if (!build) {
  console.error('usage: node web-memory.mjs BUILD-WEB [--rounds N]');
  process.exit(2);
}
process.env.VIRDALON_WEB_NPM ||= join(resolve(build), 'npm');
const h = await import('../tests/web/harness.mjs');

// Chromium's processes under the browser of the type given.
const descendants = (browserPid, type) =>
  processTree(browserPid)
    .filter(({pid, command}) => pid !== browserPid && command.includes(`--type=${type}`))
    .map(({pid}) => pid);
const pssMiB = (pid) => {
  try {
    return Number(/Pss:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]) / 1024;
  } catch {
    return 0;
  }
};
const settled = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 50))));

async function measure(game) {
  const cdp = await game.page.createCDPSession();
  await cdp.send('HeapProfiler.collectGarbage');
  await new Promise((done) => setTimeout(done, 1000));
  const pid = game.browser.process().pid;
  const of = (type) => descendants(pid, type).reduce((total, p) => total + pssMiB(p), 0);
  return {renderer: of('renderer'), gpu: of('gpu-process')};
}

const server = await h.serve(join(resolve(build), 'test-page'));
const fresh = [],
  after = [];
for (let round = 0; round < rounds; ++round) {
  const game = await h.openGame(server.url);
  try {
    fresh.push(await measure(game));
    const ratios = [1.1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 3, 4, 5];
    for (const ratio of [...ratios, ...ratios.slice(0, -1).reverse(), 1]) {
      await game.page.setViewport({width: 1000, height: 600, deviceScaleFactor: ratio});
      // What a browser zoomed sends; Chromium's emulated ratio sends nothing.
      await game.page.evaluate(() => dispatchEvent(new Event('resize')));
      await settled(game.page);
    }
    after.push(await measure(game));
  } finally {
    await game.close();
  }
}
server.close();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const f = (x) => x.toFixed(1);
const freshR = median(fresh.map((m) => m.renderer)),
  afterR = median(after.map((m) => m.renderer));
const freshG = median(fresh.map((m) => m.gpu)),
  afterG = median(after.map((m) => m.gpu));
console.log(`Memory after 20 ratio changes, back at 1 (median of ${rounds} rounds, PSS MiB):`);
console.log(
  `  renderer     fresh ${f(freshR)}, after ${f(afterR)}: ${(afterR / freshR).toFixed(3)}x`,
);
console.log(
  `  GPU process  fresh ${f(freshG)}, after ${f(afterG)}: ${(afterG / freshG).toFixed(3)}x`,
);
console.log(
  `web-memory rounds=${rounds} renderer_fresh_mib=${f(freshR)} renderer_after_mib=${f(afterR)} ` +
    `gpu_fresh_mib=${f(freshG)} gpu_after_mib=${f(afterG)} ` +
    `total_ratio=${((afterR + afterG) / (freshR + freshG)).toFixed(3)}`,
);
