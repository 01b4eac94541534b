// What the page's tests and the benchmark share: a static server on 127.0.0.1, Debian's
// Chromium driven by puppeteer-core, the game's page as a person meets it, and pictures
// compared with the references.
import {execFileSync} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {extname, join, normalize, resolve} from 'node:path';

import {decodePng} from './png.mjs';

// Where make test-web installed the client: build-web/npm.
const npm = process.env.VIRDALON_WEB_NPM;
if (!npm) throw new Error('VIRDALON_WEB_NPM names no folder with puppeteer-core installed');
const puppeteer = createRequire(join(resolve(npm), 'package.json'))('puppeteer-core');

export const chromium = process.env.VIRDALON_CHROMIUM || '/usr/bin/chromium';
export const clientArea = {width: 940, height: 536};

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm'};

// Serves `dir` on 127.0.0.1 at a free port, and nothing outside it.
export async function serve(dir) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(dir, path.endsWith('/') ? path + 'index.html' : path);
    try {
      const body = readFileSync(file);
      response.writeHead(200, {'Content-Type': types[extname(file)] || 'application/octet-stream'});
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}

// The page opened in a fresh headless Chromium at the ratio given, its console and requests
// watched: `problems` collects every console error or warning, every uncaught error and every
// request that leaves the page's own origin. `viewport` adds to the window's size and ratio
// (a phone's: isMobile, hasTouch); `before(page)` runs before the page opens; `until` is what
// the page is opened until (the form shown, by default).
export async function openGame(url, {ratio = 1, viewport = {}, before, until = '.virdalon-form:not([hidden])'} = {}) {
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-extensions'],
  });
  const page = await browser.newPage();
  const problems = [];
  const origin = new URL(url).origin;
  page.on('console', (message) => {
    if (['error', 'warn', 'warning', 'assert'].includes(message.type()))
      problems.push(`console ${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  page.on('request', (request) => {
    if (new URL(request.url()).origin !== origin && !/^(data|blob):/.test(request.url()))
      problems.push(`request outside the page: ${request.url()}`);
  });
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  await page.setViewport({width: 1000, height: 600, deviceScaleFactor: ratio, ...viewport});
  if (before) await before(page);
  const opened = Date.now();
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForSelector(until, {timeout: 30000});
  // The first frame: the paint that follows the form's showing, and the frame after it.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
  return {browser, page, problems, firstFrameMs: Date.now() - opened,
          close: () => browser.close()};
}

// What the page's own elements say: the place labels' texts, as a screen reader reads them.
export function places(page) {
  return page.evaluate(() => ['Label1', 'Label2', 'Label3', 'Label4', 'Label5'].map(
      (name) => document.querySelector(`.virdalon-texts [data-name="${name}"]`).textContent));
}

// The test page's trace: its lines.
export async function trace(page) {
  const text = await page.evaluate(() => UTF8ToString(Module._virdalon_test_trace()));
  return text.split('\n').filter((line) => line);
}

// Counts the page's paints from now on: each one paints whatever the task before it changed.
// Returns a function that reads the count.
export async function countPaints(page) {
  await page.evaluate(() => {
    window.paints = 0;
    const paint = Module._virdalon_web_paint;
    Module._virdalon_web_paint = () => {
      ++window.paints;
      paint();
    };
  });
  return () => page.evaluate(() => window.paints);
}

// Waits until `done(page)` holds, polling.
export async function until(what, done, timeoutMs = 30000, everyMs = 50) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await done()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, everyMs));
  }
}

// Until every place label shows a place.
export function untilFinished(page, timeoutMs = 30000, everyMs = 50) {
  return until('the race to finish',
                async () => (await places(page)).every((p) => /^[1-5]$/.test(p)), timeoutMs, everyMs);
}

// race-sim's replay of the presses, without its closing line.
export function replay(raceSim, presses) {
  const args = presses.flatMap((at) => ['--press', String(at)]);
  const out = execFileSync(raceSim, args, {encoding: 'utf8'});
  return out.split('\n').filter((line) => line && !/ end labels=/.test(line));
}

export function pressTimes(lines) {
  return lines.filter((line) => / press$/.test(line)).map((line) => Number(line.split(' ')[0]));
}

// Where the board stands on the page, in its CSS pixels, how many of them a form's pixel takes,
// and the page's ratio.
export function board(page) {
  return page.evaluate(() => {
    const r = document.querySelector('.virdalon-form').getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height, scale: r.width / 940,
            ratio: window.devicePixelRatio};
  });
}

// The client area as the screen shows it, in device pixels: the board cut from the whole view
// at the device pixels where it stands (a clip would be rounded to the page's pixels).
export async function screenshot(page) {
  const {x, y, width, height, ratio} = await board(page);
  const view = decodePng(Buffer.from(await page.screenshot({type: 'png'})));
  const left = Math.round(x * ratio), top = Math.round(y * ratio);
  const cut = {width: Math.round(width * ratio), height: Math.round(height * ratio)};
  cut.pixels = new Uint32Array(cut.width * cut.height);
  for (let row = 0; row < cut.height; ++row) {
    const from = (top + row) * view.width + left;
    cut.pixels.set(view.pixels.subarray(from, from + cut.width), row * cut.width);
  }
  return cut;
}

// What the page draws in its own way, left out of the comparison with the Qt references: the
// buttons, and every control that shows text; in the form's pixels.
export async function ownDrawing(page) {
  const at = await board(page);
  return page.evaluate(({x, y, scale}) => [...document.querySelectorAll('.virdalon-button, .virdalon-texts [data-name]')]
      .map((element) => {
        const r = element.getBoundingClientRect();
        return {left: (r.left - x) / scale, top: (r.top - y) / scale,
                right: (r.right - x) / scale, bottom: (r.bottom - y) / scale};
      }), at);
}

// For each device pixel along an axis, the form's pixel that it shows at `scale`: the one under
// its centre, as the page draws them (vcl/web/WebPage.js, DeviceX).
function axis(length, scale) {
  const of = new Int32Array(Math.round(length * scale));
  const edge = (x) => Math.ceil(x * scale - 0.5);
  for (let x = 0; x < length; ++x)
    for (let d = edge(x); d < edge(x + 1); ++d) of[d] = x;
  return of;
}

// Where the screenshot differs from the reference, each of whose pixels it should show as a
// block of whole device pixels, outside the rectangles left out (in the form's pixels, and
// every device pixel that they touch); at most `most` of them.
export function differences(shot, reference, leftOut, most = 10) {
  const scaleX = shot.width / reference.width, scaleY = shot.height / reference.height;
  const xs = axis(reference.width, scaleX), ys = axis(reference.height, scaleY);
  const out = leftOut.map((r) => ({left: Math.floor(r.left * scaleX), right: Math.ceil(r.right * scaleX),
                                   top: Math.floor(r.top * scaleY), bottom: Math.ceil(r.bottom * scaleY)}));
  const found = [];
  for (let dy = 0; dy < shot.height; ++dy) {
    for (let dx = 0; dx < shot.width; ++dx) {
      if (out.some((r) => dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom)) continue;
      const x = xs[dx], y = ys[dy];
      const actual = shot.pixels[dy * shot.width + dx], expected = reference.pixels[y * reference.width + x];
      if (actual === expected) continue;
      found.push(`(${dx},${dy}) ${actual.toString(16)} for ${expected.toString(16)}`);
      if (found.length >= most) return found;
    }
  }
  return found;
}

export function reference(dir, name) {
  return decodePng(readFileSync(join(dir, name)));
}
