// What the page's tests and the benchmark share: a static server on 127.0.0.1, the game's page
// as a person meets it in one of three engines, and pictures compared with the references.
// The engine is VIRDALON_ENGINE: Debian's chromium (the DevTools protocol) or firefox-esr
// (WebDriver BiDi), both driven by puppeteer-core, or WebKitGTK through webkit2gtk-driver's
// WebDriver, driven by selenium-webdriver, on an Xvfb of its own. Both clients are pinned by
// package-lock.json.
import {execFileSync, spawn} from 'node:child_process';
import {existsSync, readFileSync, readdirSync} from 'node:fs';
import {createServer, request as httpRequest} from 'node:http';
import {createRequire} from 'node:module';
import {createServer as createNetServer} from 'node:net';
import {extname, join, normalize, resolve} from 'node:path';

import {decodePng, decodeXwd, encodePng} from './png.mjs';

export const engines = ['chromium', 'firefox', 'webkit'];
export const engine = process.env.VIRDALON_ENGINE || 'chromium';
if (!engines.includes(engine))
  throw new Error(`VIRDALON_ENGINE is ${engine}, not one of ${engines.join(' ')}`);

export const browsers = {
  chromium: process.env.VIRDALON_CHROMIUM || '/usr/bin/chromium',
  firefox: process.env.VIRDALON_FIREFOX || '/usr/bin/firefox-esr',
  webkit: process.env.VIRDALON_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver',
};
export const chromium = browsers.chromium;
export const clientArea = {width: 940, height: 536};

// What a case may need that not every engine gives: a case that needs what its engine lacks is
// skipped there by name (`need`), or that part of it (`partly`). WebKitGTK emulates no ratio,
// but opens at a whole one (`openGame`).
const abilities = {
  chromium: ['emulate a pixel ratio', 'hide a tab', 'freeze a page', 'read the accessibility tree'],
  firefox: ['emulate a pixel ratio', 'hide a tab'],
  webkit: ['hide a tab'],
};
export class Skip extends Error {}
export const skipCode = 77;
export const can = (what) => abilities[engine].includes(what);
export function need(what) {
  if (!can(what)) throw new Skip(`${engine} cannot ${what}`);
}
// Hides the page, as a tab behind another does; the function returned shows it again. In
// WebKitGTK, whose WebDriver opens tabs in windows of their own, its window is minimised.
export async function hideTab(page) {
  need('hide a tab');
  if (page.engine === 'webkit') return page.hideWindow();
  const other = await page.browser().newPage();
  await other.bringToFront();
  return async () => {
    await page.bringToFront();
    await other.close();
  };
}

// Back (-1) or forward (1) in the page's history. Firefox keeps no entry for the blank page
// that a new tab opens with, so there is nowhere to go back to from the first page.
export async function throughHistory(page, delta) {
  if (engine !== 'chromium') need('go back from the first page');
  return delta < 0 ? page.goBack() : page.goForward();
}

export async function partly(what, check) {
  if (can(what)) return check();
  console.log(`SKIP part in ${engine}: ${what}`);
}

// Where make test-web installed the clients: build-web/npm. Loaded when first needed, so that
// the cases can be listed without them.
const load = (name) => {
  const npm = process.env.VIRDALON_WEB_NPM;
  if (!npm) throw new Error(`VIRDALON_WEB_NPM names no folder with ${name} installed`);
  return createRequire(join(resolve(npm), 'package.json'))(name);
};

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
};

// WebDriver gives WebKitGTK's console to no one: the pages it opens there carry a script of the
// harness's own, first in their head (served here, or passed through from another server), that
// keeps what the page said on its console, its uncaught errors and what its policy refused
// (across the page's loads in this tab) for `webKitProblems` to read. What the engine itself
// would log, and the page does not see, goes unseen.
const watchPath = '/.virdalon-watch.js';
const watchScript = `(() => {
  const key = 'virdalon-watch';
  const seen = JSON.parse(sessionStorage.getItem(key) || '[]');
  window.virdalonProblems = seen;
  addEventListener('pagehide', () => sessionStorage.setItem(key, JSON.stringify(seen)));
  for (const kind of ['error', 'warn', 'assert']) {
    const original = console[kind];
    console[kind] = function (...args) {
      if (kind !== 'assert' || !args[0])
        seen.push('console ' + kind + ': ' + args.slice(kind === 'assert' ? 1 : 0).map(String).join(' '));
      return original.apply(this, args);
    };
  }
  addEventListener('error', (e) => seen.push(e.target !== window && e.target.src ? 'failed to load: ' + e.target.src
                                                                                  : 'uncaught: ' + e.message), true);
  addEventListener('unhandledrejection', (e) => seen.push('uncaught: ' + ((e.reason && e.reason.message) || e.reason)));
  addEventListener('securitypolicyviolation', (e) => seen.push('refused: ' + e.blockedURI + ' by ' + e.violatedDirective));
})();
`;
const ours = new Set(); // the origins this process serves
const withWatch = (html) =>
  String(html).replace(/<head>/i, `$&<script src="${watchPath}"></script>`);

// Another server's pages, for WebKitGTK: passed through as that server gives them, with the
// watch script in their head. Returns the address to open instead of `url`.
async function throughWatch(url) {
  const target = new URL(url);
  const proxy = createServer((request, response) => {
    if (request.url === watchPath) {
      response.writeHead(200, {'Content-Type': types['.js']});
      return response.end(watchScript);
    }
    const forward = httpRequest(
      {
        host: target.hostname,
        port: target.port,
        path: request.url,
        method: request.method,
        headers: {...request.headers, host: target.host},
      },
      (answer) => {
        const chunks = [];
        answer.on('data', (chunk) => chunks.push(chunk));
        answer.on('end', () => {
          let body = Buffer.concat(chunks);
          const headers = {...answer.headers};
          if (/^text\/html/.test(headers['content-type'] || '')) {
            body = Buffer.from(withWatch(body));
            headers['content-length'] = String(body.length);
          }
          response.writeHead(answer.statusCode, headers);
          response.end(body);
        });
      },
    );
    forward.on('error', () => {
      response.writeHead(502);
      response.end();
    });
    request.pipe(forward);
  });
  await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));
  const at = new URL(url);
  at.port = proxy.address().port;
  return {url: at.href, close: () => proxy.close()};
}

// Serves `dir` on 127.0.0.1 at a free port, and nothing outside it.
export async function serve(dir) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (path === watchPath) {
      response.writeHead(200, {'Content-Type': types['.js']});
      return response.end(watchScript);
    }
    const file = join(dir, path.endsWith('/') ? path + 'index.html' : path);
    try {
      let body = readFileSync(file);
      if (engine === 'webkit' && extname(file) === '.html') body = withWatch(body);
      response.writeHead(200, {'Content-Type': types[extname(file)] || 'application/octet-stream'});
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  ours.add(new URL(url).origin);
  return {url, close: () => server.close()};
}

// Firefox with a fresh profile (puppeteer makes one) that opens no connection of its own.
const firefoxPrefs = {
  'app.update.enabled': false,
  'app.normandy.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false,
  'browser.search.update': false,
  'browser.newtabpage.enabled': false,
  'browser.region.network.url': '',
  'browser.topsites.contile.enabled': false,
  'captivedetect.canonicalURL': '',
  'datareporting.healthreport.uploadEnabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'dom.ipc.processPrelaunch.enabled': false,
  'extensions.getAddons.cache.enabled': false,
  'extensions.update.enabled': false,
  'media.gmp-manager.url': '',
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.http.speculative-parallel-limit': 0,
  'network.prefetch-next': false,
  'services.settings.server': 'data:,',
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.server': '',
};

async function launchPuppeteer() {
  const puppeteer = load('puppeteer-core');
  if (engine === 'firefox')
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: browsers.firefox,
      headless: true,
      extraPrefsFirefox: firefoxPrefs,
    });
  return puppeteer.launch({
    executablePath: browsers.chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-extensions'],
  });
}

// The page opened in a fresh browser of the engine at the ratio given, its console and requests
// watched: `problems()` gives every console error or warning, every uncaught error and every
// request that left the page's own origin. `viewport` adds to the window's size and ratio
// (a phone's: isMobile, hasTouch); `before(page)` runs before the page opens; `until` is what
// the page is opened until (the form shown, by default). `pid` is the process whose descendants
// render it, `also` the others that the engine draws with (WebKitGTK's X server).
export async function openGame(
  url,
  {ratio = 1, viewport = {}, before, until = '.virdalon-form:not([hidden])'} = {},
) {
  const sized = Object.keys(viewport).length > 0;
  if (engine === 'webkit') {
    if (sized) need('emulate a screen');
    if (before) need('act on the page before it opens');
    // WebKitGTK takes a whole ratio from GTK's scale, for the browser's life.
    if (Number.isInteger(ratio)) return openInWebKit(url, ratio, until);
  }
  if (ratio !== 1) need('emulate a pixel ratio');
  const browser = await launchPuppeteer();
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
  await shown(page, until, ratio, !sized);
  return {
    browser,
    page,
    firstFrameMs: Date.now() - opened,
    pid: browser.process().pid,
    also: [],
    problems: async () => problems,
    close: () => browser.close(),
  };
}

// What `until` names shown (the form, by default), and the first frame: the paint that follows
// its showing, and the frame after; at the ratio asked for, and in the 1000 x 600 viewport unless
// the case gave its own. A page that says it cannot start fails at once, with what it says.
async function shown(page, until, ratio, plainViewport) {
  const failed = '.virdalon-failed';
  await page.waitForSelector(until === failed ? until : `${until}, ${failed}`, {timeout: 30000});
  if (until !== failed) {
    const said = await page.evaluate((s) => document.querySelector(s)?.innerText, failed);
    if (said) throw new Error(`the page did not start: ${said.trim().replace(/\s+/g, ' ')}`);
  }
  await page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))),
  );
  const [width, height, got] = await page.evaluate(() => [
    innerWidth,
    innerHeight,
    devicePixelRatio,
  ]);
  if (got !== ratio || (plainViewport && (width !== 1000 || height !== 600)))
    throw new Error(
      `${engine} gave a viewport of ${width} x ${height} at ratio ${got}, not 1000 x 600 at ${ratio}`,
    );
}

// The X servers and drivers started here end with this process, however it ends its case; the
// browser that a driver started ends with its X server.
const started = new Set();
process.on('exit', () => started.forEach((child) => child.kill()));
const start = (...args) => {
  const child = spawn(...args);
  started.add(child);
  child.on('exit', () => started.delete(child));
  return child;
};

const freePort = () =>
  new Promise((resolve, reject) => {
    const probe = createNetServer().once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });

// An X server of our own, on the first display free; it says which on the descriptor given.
async function startXvfb(ratio) {
  const screen = `${1100 * ratio}x${700 * ratio}x24`; // room for the window at the ratio
  const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((resolve, reject) => {
    let said = '';
    xvfb.stdio[3].on('data', (data) => {
      said += data;
      if (said.includes('\n')) resolve(`:${said.trim()}`);
    });
    xvfb.on('error', reject);
    xvfb.on('exit', (code) =>
      reject(new Error(`Xvfb ended with ${code} before it said its display`)),
    );
  });
  return {display, pid: xvfb.pid, stop: () => xvfb.kill()};
}

async function startWebKitDriver(display, ratio) {
  const port = await freePort();
  // Painted and composited by the CPU, into the X window, as Chromium is here (--disable-gpu):
  // on an X server with no GPU, skia's GL path crashes the web process now and then (a shader
  // it cannot compile), and compositing in Mesa's software GL costs it most of a core. WebDriver's
  // screenshots never come then: the page's are read from the X server (webKitPage).
  const env = {
    ...process.env,
    DISPLAY: display,
    GDK_SCALE: String(ratio),
    WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1',
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
  };
  const driver = start(browsers.webkit, [`--port=${port}`], {
    env,
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const url = `http://127.0.0.1:${port}`;
  await until(
    'WebKitWebDriver to listen',
    async () => {
      try {
        return (await fetch(`${url}/status`)).ok;
      } catch {
        return false;
      }
    },
    10000,
  );
  return {url, pid: driver.pid, stop: () => driver.kill()};
}

// Debian puts WebKitGTK's browser under its architecture's library folder.
const miniBrowser = () =>
  process.env.VIRDALON_WEBKIT_BROWSER ||
  readdirSync('/usr/lib')
    .map((dir) => join('/usr/lib', dir, 'webkit2gtk-4.1', 'MiniBrowser'))
    .find((path) => existsSync(path));

async function openInWebKit(url, ratio, until) {
  const {Builder} = load('selenium-webdriver');
  const x = await startXvfb(ratio);
  let server, driver, proxy;
  try {
    if (!ours.has(new URL(url).origin)) {
      proxy = await throughWatch(url);
      url = proxy.url;
    }
    server = await startWebKitDriver(x.display, ratio);
    driver = await new Builder()
      .usingServer(server.url)
      .withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': {binary: miniBrowser(), args: ['--automation']},
      })
      .build();
    // A viewport of 1000 x 600, as the other engines are given, whatever the window's frame.
    await driver.manage().window().setRect({x: 0, y: 0, width: 1000, height: 600});
    const inner = await driver.executeScript('return [innerWidth, innerHeight]');
    await driver
      .manage()
      .window()
      .setRect({width: 2000 - inner[0], height: 1200 - inner[1]});
    const page = webKitPage(driver, x.display);
    const opened = Date.now();
    await driver.get(url);
    await shown(page, until, ratio, true);
    const origin = new URL(url).origin;
    return {
      driver,
      page,
      firstFrameMs: Date.now() - opened,
      pid: server.pid,
      also: [x.pid],
      problems: () => webKitProblems(page, origin),
      close: async () => {
        await driver.quit().catch(() => {});
        server.stop();
        x.stop();
        if (proxy) proxy.close();
      },
    };
  } catch (error) {
    if (driver) await driver.quit().catch(() => {});
    if (server) server.stop();
    x.stop();
    if (proxy) proxy.close();
    throw error;
  }
}

// What the watch script saw, and every resource the page fetched from elsewhere.
async function webKitProblems(page, origin) {
  const [said, fetched] = await page.evaluate(() => [
    window.virdalonProblems || null,
    performance.getEntriesByType('resource').map((entry) => entry.name),
  ]);
  const problems = fetched
    .filter((name) => new URL(name).origin !== origin && !/^(data|blob):/.test(name))
    .map((name) => `request outside the page: ${name}`);
  problems.push(...(said || ['the page ran without the console watch']));
  return problems;
}

// The part of puppeteer's Page that the cases use, over WebDriver. Anything else a case asks
// of it skips the case, by name.
function webKitPage(driver, display) {
  const {Key, Origin} = load('selenium-webdriver');
  const keys = {
    Tab: Key.TAB,
    Enter: Key.ENTER,
    Space: Key.SPACE,
    Shift: Key.SHIFT,
    Escape: Key.ESCAPE,
    ArrowLeft: Key.ARROW_LEFT,
    ArrowRight: Key.ARROW_RIGHT,
    ArrowUp: Key.ARROW_UP,
    ArrowDown: Key.ARROW_DOWN,
  };
  const key = (name) => keys[name] || name;
  const held = [];
  // A function's source called with `args`, as puppeteer's evaluate does; a string that is no
  // function's source is an expression, as there.
  const run = async (source, args) => {
    const answer = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
         Promise.resolve().then(() => (${source}).apply(null, Array.from(arguments).slice(0, -1)))
             .then((value) => done({value}), (error) => done({error: String(error && error.message || error)}));`,
      ...args,
    );
    if (answer.error) throw new Error(`in the page: ${answer.error}`);
    return answer.value;
  };
  const evaluate = (fn, ...args) =>
    run(typeof fn === 'string' ? `() => (${fn})` : String(fn), args);
  const handle = (selector) => ({
    evaluate: (fn, ...args) =>
      run(`(s, ...a) => (${fn})(document.querySelector(s), ...a)`, [selector, ...args]),
  });
  const waitForSelector = async (
    selector,
    {hidden = false, visible = false, timeout = 30000} = {},
  ) => {
    const state = () =>
      evaluate((s) => {
        const element = document.querySelector(s);
        if (!element) return 'none';
        const style = getComputedStyle(element),
          r = element.getBoundingClientRect();
        return style.visibility !== 'hidden' && style.display !== 'none' && r.width && r.height
          ? 'visible'
          : 'hidden';
      }, selector);
    await until(
      `${selector}${hidden ? ' to go' : ''}`,
      async () => {
        const now = await state();
        return hidden ? now !== 'visible' : visible ? now === 'visible' : now !== 'none';
      },
      timeout,
    );
    return hidden ? null : handle(selector);
  };
  const page = {
    engine: 'webkit',
    hideWindow: async () => {
      const rect = await driver.manage().window().getRect();
      await driver.manage().window().minimize();
      return () => driver.manage().window().setRect(rect);
    },
    title: () => driver.getTitle(),
    evaluate,
    waitForSelector,
    $eval: (selector, fn, ...args) => handle(selector).evaluate(fn, ...args),
    click: async (selector) => (await driver.findElement({css: selector})).click(),
    // The viewport as the X server shows it: the window is at the screen's corner, with no
    // frame (no window manager), its toolbar above the page.
    screenshot: async () => {
      const [width, height, outer, ratio] = await evaluate(() => [
        innerWidth,
        innerHeight,
        outerHeight,
        devicePixelRatio,
      ]);
      const dump = execFileSync('xwd', ['-root', '-silent', '-display', display], {
        maxBuffer: 1 << 28,
      });
      return encodePng(
        decodeXwd(dump, {
          left: 0,
          top: (outer - height) * ratio,
          width: width * ratio,
          height: height * ratio,
        }),
      );
    },
    keyboard: {
      press: async (name) => {
        let actions = driver.actions();
        for (const k of held) actions = actions.keyDown(k);
        actions = actions.keyDown(key(name)).keyUp(key(name));
        for (const k of held) actions = actions.keyUp(k);
        await actions.perform();
      },
      down: async (name) => void held.push(key(name)),
      up: async (name) => void held.splice(held.indexOf(key(name)), 1),
    },
    mouse: {
      click: (x, y) =>
        driver
          .actions()
          .move({x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT})
          .press()
          .release()
          .perform(),
    },
  };
  const missing = (path) =>
    new Proxy(() => {}, {
      get: (_, name) =>
        name === 'then' || typeof name === 'symbol' ? undefined : missing(`${path}.${name}`),
      apply: () => {
        throw new Skip(`webkit's page through WebDriver has no ${path}`);
      },
    });
  return new Proxy(page, {
    get: (target, name) =>
      name in target || typeof name === 'symbol' || name === 'then' ? target[name] : missing(name),
  });
}

// What the page's own elements say: the place labels' texts, as a screen reader reads them.
export function places(page) {
  return page.evaluate(() =>
    ['Label1', 'Label2', 'Label3', 'Label4', 'Label5'].map(
      (name) => document.querySelector(`.virdalon-texts [data-name="${name}"]`).textContent,
    ),
  );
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
  return until(
    'the race to finish',
    async () => (await places(page)).every((p) => /^[1-5]$/.test(p)),
    timeoutMs,
    everyMs,
  );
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
    return {
      x: r.left,
      y: r.top,
      width: r.width,
      height: r.height,
      scale: r.width / 940,
      ratio: window.devicePixelRatio,
    };
  });
}

// The client area as the screen shows it, in device pixels: the board cut from the whole view
// at the device pixels where it stands (a clip would be rounded to the page's pixels).
export async function screenshot(page) {
  const {x, y, width, height, ratio} = await board(page);
  const view = decodePng(Buffer.from(await page.screenshot({type: 'png'})));
  const left = Math.round(x * ratio),
    top = Math.round(y * ratio);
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
  return page.evaluate(
    ({x, y, scale}) =>
      [...document.querySelectorAll('.virdalon-button, .virdalon-texts [data-name]')].map(
        (element) => {
          const r = element.getBoundingClientRect();
          return {
            left: (r.left - x) / scale,
            top: (r.top - y) / scale,
            right: (r.right - x) / scale,
            bottom: (r.bottom - y) / scale,
          };
        },
      ),
    at,
  );
}

// For each device pixel along an axis, the form's pixel that it shows at `scale`: the one under
// its centre, as the page draws them (vcl/web/WebPage.js, DeviceX).
function axis(length, scale) {
  const of = new Int32Array(Math.round(length * scale));
  const edge = (x) => Math.ceil(x * scale - 0.5);
  for (let x = 0; x < length; ++x) for (let d = edge(x); d < edge(x + 1); ++d) of[d] = x;
  return of;
}

// Where the screenshot differs from the reference, each of whose pixels it should show as a
// block of whole device pixels, outside the rectangles left out (in the form's pixels, and
// every device pixel that they touch); at most `most` of them.
export function differences(shot, reference, leftOut, most = 10) {
  const scaleX = shot.width / reference.width,
    scaleY = shot.height / reference.height;
  const xs = axis(reference.width, scaleX),
    ys = axis(reference.height, scaleY);
  const out = leftOut.map((r) => ({
    left: Math.floor(r.left * scaleX),
    right: Math.ceil(r.right * scaleX),
    top: Math.floor(r.top * scaleY),
    bottom: Math.ceil(r.bottom * scaleY),
  }));
  const found = [];
  for (let dy = 0; dy < shot.height; ++dy) {
    for (let dx = 0; dx < shot.width; ++dx) {
      if (out.some((r) => dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom)) continue;
      const x = xs[dx],
        y = ys[dy];
      const actual = shot.pixels[dy * shot.width + dx],
        expected = reference.pixels[y * reference.width + x];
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
