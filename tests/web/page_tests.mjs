// The page as a person meets it, in each engine: one case per run, named by the first argument,
// in the engine that VIRDALON_ENGINE names (harness.mjs). tests/web/CMakeLists.txt registers
// with ctest, for each engine, every case that --list prints: a case is added here alone.
//   node page_tests.mjs CASE      passes, fails, or ends with 77 when its engine cannot run it
//   node page_tests.mjs --list
// Environment: VIRDALON_ENGINE (chromium, firefox or webkit), VIRDALON_WEB_NPM (the clients' folder), VIRDALON_TEST_PAGE (the test page's
// folder), VIRDALON_REFERENCES (tests/references), VIRDALON_RACE_SIM (the Linux race-sim),
// VIRDALON_WEB_ZIP (the zip that make package-web makes, for the case that serves it).
import assert from 'node:assert/strict';
import {spawn, execFileSync} from 'node:child_process';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join} from 'node:path';

import * as h from './harness.mjs';
import {decodePng} from './png.mjs';

const env = (name) => {
  if (!process.env[name]) throw new Error(`${name} is not set`);
  return process.env[name];
};
const references = () => env('VIRDALON_REFERENCES');
const firstRace = ['2', '4', '5', '3', '1'];
const clientWidth = h.clientArea.width,
  clientHeight = h.clientArea.height;

// The picture matches the reference outside what the page draws in its own way.
async function expectPicture(page, name) {
  const shot = await h.screenshot(page);
  const differ = h.differences(shot, h.reference(references(), name), await h.ownDrawing(page));
  assert.deepEqual(differ, [], `${name}: the page differs from the reference`);
}

// Runs `check(page)` on the page at `url` (the test page, served here, if none), opened as
// `openGame` does, and then finds that nothing went wrong on its console or in its requests.
async function withGame(check, {url, ...options} = {}) {
  const server = url ? null : await h.serve(env('VIRDALON_TEST_PAGE'));
  const game = await h.openGame(url || server.url, options);
  try {
    await check(game.page);
    assert.deepEqual(await game.problems(), []);
  } finally {
    await game.close();
    if (server) server.close();
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A copy of the test page without the files named, served here; `types` gives a file's type by
// its extension, and `requests` collects every path asked for.
async function servedCopy({without = [], types = {}} = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'virdalon-page-'));
  cpSync(env('VIRDALON_TEST_PAGE'), dir, {recursive: true});
  for (const file of without) rmSync(join(dir, file));
  const known = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    ...types,
  };
  const requests = [];
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://x').pathname;
    requests.push(path);
    const file = join(dir, path.endsWith('/') ? path + 'index.html' : path);
    try {
      const body = readFileSync(file);
      response.writeHead(200, {
        'Content-Type': known[extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
      });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    dir,
    requests,
    url: `http://127.0.0.1:${server.address().port}/`,
    // The host gone: the network, as far as the page can tell.
    stop: () => {
      server.close();
      server.closeAllConnections();
    },
    close: () => {
      server.close();
      rmSync(dir, {recursive: true, force: true});
    },
  };
}

// Runs `check`, its failure named by `what`: for the rows of a table of cases.
async function named(what, check) {
  try {
    await check();
  } catch (error) {
    error.message = `${what}: ${error.message}`;
    throw error;
  }
}

// What the page says in its own place when the game cannot start, and in what language.
function startMessage(page) {
  return page.evaluate(() => {
    const status = document.getElementById('virdalon-status');
    const detail = status.querySelector('.virdalon-detail');
    return {
      shown: !status.hidden && status.getBoundingClientRect().height > 0,
      text: status.innerText,
      lang: detail && detail.closest('[lang]').lang,
      form: !!document.querySelector('.virdalon-form:not([hidden])'),
    };
  });
}

// The text of the first error dialog's parts, and what a screen reader takes for its name and text.
function dialogTexts(page) {
  return page.$eval('dialog.virdalon-error[open]', (d) => {
    const part = (attribute) => document.getElementById(d.getAttribute(attribute));
    const message = part('aria-describedby');
    return {
      name: part('aria-labelledby').textContent,
      text: message.textContent,
      lang: message.lang,
      markup: message.children.length,
    };
  });
}

// Another tab brought to the front, which hides the page; the function returned shows it again.
const anotherTabInFront = (page) => h.hideTab(page);

// The race of a page that was held mid-race runs to its end as after a pause: the clock saw a
// stall, and the race is the replay of its press times, with the first race's places.
async function resumedAsAPause(page) {
  await h.untilFinished(page);
  assert.ok((await page.evaluate(() => Module._virdalon_test_stalls())) >= 1);
  const lines = await h.trace(page);
  assert.deepEqual(lines, h.replay(env('VIRDALON_RACE_SIM'), h.pressTimes(lines)));
  assert.deepEqual(await h.places(page), firstRace);
}

// A race from the first view to its end, started by `start`: the references at both ends, the
// places, the trace against race-sim's replay of its press times, and one paint for each
// wake-up that moved a runner, however many steps it served.
function raceFromTheFirstView(start, options) {
  return withGame(async (page) => {
    assert.equal(await page.title(), 'Вирдалон');
    await expectPicture(page, 'first-view.png');
    const paints = await h.countPaints(page);
    await start(page);
    await h.untilFinished(page);
    assert.deepEqual(await h.places(page), firstRace);
    await expectPicture(page, 'finished.png');
    const lines = await h.trace(page);
    const presses = h.pressTimes(lines);
    assert.equal(presses.length, 1, lines.join('\n'));
    assert.deepEqual(lines, h.replay(env('VIRDALON_RACE_SIM'), presses));
    const wakeUps = await page.evaluate(() => UTF8ToString(Module._virdalon_test_wakeups()));
    const delivering = wakeUps.split('\n').filter((line) => line).length;
    assert.ok(
      delivering < lines.length - 1,
      `${delivering} wake-ups for ${lines.length - 1} steps`,
    );
    const painted = await paints();
    assert.ok(
      painted >= delivering && painted <= delivering + presses.length,
      `${painted} paints for ${delivering} wake-ups`,
    );
  }, options);
}

const cases = {
  // The mouse on the start button. The page's faces are the two the program carries, and
  // beyond the game the page is white.
  async FirstRaceByClick() {
    await raceFromTheFirstView(async (page) => {
      const faces = await page.evaluate(() =>
        [...document.fonts].map((f) => `${f.family} ${f.status}`),
      );
      assert.deepEqual(faces.sort(), [
        'virdalon-Blankenburg_UNZ1A loaded',
        'virdalon-LiberationSans-Regular loaded',
      ]);
      const whole = decodePng(Buffer.from(await page.screenshot({type: 'png'})));
      const at = await h.board(page);
      const beyond = [
        [at.x / 2, 300],
        [(at.x + at.width + 1000) / 2, 300],
        [500, at.y / 2],
        [500, (at.y + at.height + 600) / 2],
      ].map(([x, y]) => [Math.floor(x), Math.floor(y)]);
      for (const [x, y] of beyond)
        assert.equal(whole.pixels[y * whole.width + x].toString(16), 'ffffff', `at ${x}, ${y}`);
      await page.click('[data-name="Button1"]');
    });
  },

  // The focus starts on the start button; Tab and Shift+Tab move between the two buttons, which
  // screen readers read as buttons by their captions, as they read the place labels; Enter
  // presses the focused one.
  async FirstRaceByKeyboard() {
    await raceFromTheFirstView(async (page) => {
      const focused = () => page.evaluate(() => document.activeElement.dataset.name);
      assert.equal(await focused(), 'Button1');
      // Whether the page got each key shifted: with two buttons, a Tab that wraps round ends
      // where Shift+Tab would. (WebKitGTK names a shifted Tab from WebDriver "Unidentified".)
      await page.evaluate(() => {
        window.keysGot = [];
        addEventListener(
          'keydown',
          (e) => e.key !== 'Shift' && window.keysGot.push(e.shiftKey ? 'shifted' : 'plain'),
          true,
        );
      });
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'BitBtn1');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await focused(), 'Button1');
      assert.deepEqual(await page.evaluate(() => window.keysGot), ['plain', 'shifted']);
      await h.partly('read the accessibility tree', async () => {
        const read = [];
        const walk = (node) => {
          read.push(`${node.role} ${node.name}`);
          (node.children || []).forEach(walk);
        };
        walk(await page.accessibility.snapshot());
        for (const node of [
          'button Старт/рестарт',
          'button Выход',
          'StaticText 1 дорожка:',
          'StaticText 5 дорожка:',
          'StaticText ...',
        ])
          assert.ok(read.includes(node), `${node} in ${read.join(', ')}`);
      });
      await page.keyboard.press('Enter');
    });
  },

  // At a ratio of 2 each of the form's pixels is a block of 2 x 2; at 1.5 of 1 or 2 whole
  // pixels, never a blend.
  async FirstRaceAtRatio2() {
    await raceFromTheFirstView((page) => page.click('[data-name="Button1"]'), {ratio: 2});
  },
  async FirstRaceAtRatio1_5() {
    await raceFromTheFirstView((page) => page.click('[data-name="Button1"]'), {ratio: 1.5});
  },

  // The page moved to a screen of another ratio mid-race: it is drawn afresh at the new one.
  RatioChangedRedrawsAtTheNewOne() {
    h.need('emulate a pixel ratio');
    return withGame(async (page) => {
      await page.click('[data-name="Button1"]');
      await sleep(500);
      await page.setViewport({width: 1000, height: 600, deviceScaleFactor: 2});
      await h.untilFinished(page);
      assert.equal(await page.evaluate(() => document.querySelector('canvas').width), 1880);
      await expectPicture(page, 'finished.png');
    });
  },

  // A step that finds no timer left shows its error in the page's own dialog; the other lanes
  // race on behind it, and the start button under it takes no click.
  ErrorDialogWithTheRaceGoingOn() {
    return withGame(async (page) => {
      await page.evaluate(() => Module._virdalon_test_limit_timers(4));
      await page.click('[data-name="Button1"]');
      const dialog = await page.waitForSelector('dialog.virdalon-error[open]');
      assert.match(await dialog.evaluate((d) => d.textContent), /Not enough timers available/);
      const stepsAtOpen = (await h.trace(page)).length;
      // A click where the start button is, through the dialog's backdrop.
      const button = await page.$eval('[data-name="Button1"]', (b) => {
        const r = b.getBoundingClientRect();
        return {x: r.left + r.width / 2, y: r.top + r.height / 2};
      });
      await page.mouse.click(button.x, button.y);
      await sleep(2000);
      const inDialog = await h.trace(page);
      assert.ok(
        inDialog.length > stepsAtOpen + 3,
        `${inDialog.length - stepsAtOpen} steps in the dialog`,
      );
      assert.equal(h.pressTimes(inDialog).length, 1, 'a press under the dialog');
      await page.click('dialog.virdalon-error button');
      await page.waitForSelector('dialog.virdalon-error', {hidden: true});
      await h.until(
        'four runners in',
        async () => (await h.trace(page)).filter((line) => / place=/.test(line)).length === 4,
      );
    });
  },

  // A page frozen mid-race, as a tab long hidden may be, and then shown again: the clock takes
  // it as a stall and the race resumes as after a pause, the same race as its replay.
  FrozenTabResumesAsAPause() {
    h.need('freeze a page');
    return withGame(async (page) => {
      await page.click('[data-name="Button1"]');
      await sleep(1500);
      const cdp = await page.createCDPSession();
      await cdp.send('Page.setWebLifecycleState', {state: 'frozen'});
      await sleep(700);
      await cdp.send('Page.setWebLifecycleState', {state: 'active'});
      // Frozen, the page was hidden too, as a frozen tab is: another tab, then this one again.
      await (
        await anotherTabInFront(page)
      )();
      await resumedAsAPause(page);
      assert.ok((await page.evaluate(() => Module._virdalon_test_paused_ms())) >= 500);
    });
  },

  // The page hidden mid-race, behind another tab: nothing steps while it is, and once it shows
  // again the race resumes as after a pause, the same race as its replay.
  HiddenTabResumesAsAPause() {
    return withGame(async (page) => {
      await page.click('[data-name="Button1"]');
      await sleep(1500);
      const show = await anotherTabInFront(page);
      await h.until('the page hidden', () => page.evaluate(() => document.hidden));
      await sleep(200); // for a timer set before, which may fire once
      const hidden = (await h.trace(page)).length;
      await sleep(1000);
      assert.equal((await h.trace(page)).length, hidden, 'steps while hidden');
      await show();
      await resumedAsAPause(page);
    });
  },

  // The exit button, reached by Tab and pressed by Space mid-race, ends the game: the form goes,
  // the page says so, nothing runs on.
  ExitButtonEndsTheGame() {
    return withGame(async (page) => {
      await page.click('[data-name="Button1"]');
      await sleep(300);
      await page.keyboard.press('Tab');
      await page.keyboard.press(' ');
      await page.waitForSelector('.virdalon-form', {hidden: true});
      await page.waitForSelector('#virdalon-ended', {visible: true});
      // Focus goes to the message, which a screen reader then says.
      assert.equal(await page.evaluate(() => document.activeElement.id), 'virdalon-ended');
      const steps = (await h.trace(page)).length;
      await sleep(500);
      assert.equal((await h.trace(page)).length, steps, 'steps after the exit');
    });
  },

  // The zip that make package-web makes, unpacked and served by a plain static server: the game
  // as it ships, all of it from its own files.
  async ZipServedByAStaticServer() {
    const dir = mkdtempSync(join(tmpdir(), 'virdalon-web-'));
    const python = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'], {
      cwd: dir,
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    try {
      execFileSync('unzip', ['-q', env('VIRDALON_WEB_ZIP'), '-d', dir]);
      const [top] = execFileSync('ls', [dir], {encoding: 'utf8'}).split('\n');
      const port = await new Promise((resolve, reject) => {
        python.stdout.on('data', (data) => {
          const found = /port (\d+)/.exec(String(data));
          if (found) resolve(found[1]);
        });
        python.on('exit', reject);
      });
      for (const file of [
        'index.html',
        'virdalon-start.js',
        'virdalon.js',
        'virdalon.wasm',
        'manifest.webmanifest',
        'sw.js',
        'icons/icon-256.png',
        'LICENSE.txt',
        'LICENSES/fonts.txt',
        'LICENSES/OFL-1.1.txt',
      ])
        execFileSync('test', ['-s', join(dir, top, file)]);
      // The page's files, all that a player fetches, light before any compression by the host.
      const sizes = execFileSync(
        'find',
        [join(dir, top), '-type', 'f', '-not', '-path', '*LICENSE*', '-printf', '%s %P\n'],
        {encoding: 'utf8'},
      );
      const total = sizes
        .split('\n')
        .filter((line) => line)
        .reduce((sum, line) => sum + Number(line.split(' ')[0]), 0);
      assert.ok(total <= 700000, `the page's files take ${total} bytes:\n${sizes}`);
      await withGame(
        async (page) => {
          await expectPicture(page, 'first-view.png');
          // The program is a module of its own: nothing of it among the page's globals.
          assert.deepEqual(
            await page.evaluate(() =>
              ['Module', 'VW', 'HEAPU8', 'callMain'].filter((name) => name in window),
            ),
            [],
          );
          await page.click('[data-name="Button1"]');
          await h.untilFinished(page);
          assert.deepEqual(await h.places(page), firstRace);
        },
        {url: `http://127.0.0.1:${port}/${top}/`},
      );
    } finally {
      python.kill();
      rmSync(dir, {recursive: true, force: true});
    }
  },

  // On every screen the board fits the view, kept in shape and centred, nothing to scroll, its
  // canvas one to one with the screen's pixels, at natural size or whole multiples where the
  // ratio allows, and the references' pixels; on a phone a tap presses a button at once.
  async FitsEveryScreen() {
    const screens = [
      {width: 1280, height: 800, ratio: 1, natural: true},
      {width: 1024, height: 600, ratio: 1, natural: true},
      {width: 1000, height: 600, ratio: 1.5, natural: true},
      {width: 390, height: 844, ratio: 3, phone: true},
      {width: 844, height: 390, ratio: 3, phone: true, whole: 2},
      {width: 360, height: 640, ratio: 2, phone: true},
      {width: 640, height: 360, ratio: 3, phone: true, whole: 2},
    ];
    for (const screen of screens) {
      const what = `${screen.width} x ${screen.height} at ${screen.ratio}`;
      const viewport = {
        width: screen.width,
        height: screen.height,
        isMobile: !!screen.phone,
        hasTouch: !!screen.phone,
      };
      await named(what, () =>
        withGame(
          async (page) => {
            const at = await h.board(page);
            const view = await page.evaluate(() => ({
              width: innerWidth,
              height: innerHeight,
              scrollWidth: document.documentElement.scrollWidth,
              scrollHeight: document.documentElement.scrollHeight,
              canvas: document.querySelector('canvas').width,
              canvasBox: document.querySelector('canvas').getBoundingClientRect().width,
              buttons: [...document.querySelectorAll('.virdalon-button')].map((b) =>
                b.getBoundingClientRect().toJSON(),
              ),
              touch: [...document.querySelectorAll('.virdalon-form, .virdalon-button')].map(
                (e) => getComputedStyle(e).touchAction,
              ),
            }));
            const pixel = 1 / screen.ratio + 0.02;
            assert.ok(
              view.scrollWidth <= view.width && view.scrollHeight <= view.height,
              `${what}: scrolls`,
            );
            assert.ok(
              at.x >= -0.02 &&
                at.y >= -0.02 &&
                at.x + at.width <= view.width + pixel &&
                at.y + at.height <= view.height + pixel,
              `${what}: the board beyond the view`,
            );
            for (const b of view.buttons)
              assert.ok(
                b.bottom <= view.height && b.right <= view.width,
                `${what}: a button beyond the view`,
              );
            // Centred to within the page's pixel, which a board on whole pixels of both may take.
            assert.ok(
              Math.abs(at.x - (view.width - at.x - at.width)) <= 2 + pixel &&
                Math.abs(at.y - (view.height - at.y - at.height)) <= 2 + pixel,
              `${what}: not centred`,
            );
            assert.ok(
              Math.abs(at.width * clientHeight - at.height * clientWidth) <= clientWidth * pixel,
              `${what}: out of shape, ${at.width} x ${at.height}`,
            );
            // As large as it may be: along one axis it fills the view, unless it stands at its size.
            const fills = Math.max(at.width / view.width, at.height / view.height);
            if (!screen.natural) assert.ok(fills >= 0.9, `${what}: fills ${fills} of the view`);
            // The canvas's pixels are the screen's, and hold the board.
            assert.equal(
              view.canvas,
              Math.round(view.canvasBox * screen.ratio),
              `${what}: canvas ${view.canvas}`,
            );
            assert.ok(
              view.canvas >= Math.round(at.width * screen.ratio),
              `${what}: canvas ${view.canvas}`,
            );
            if (screen.natural) assert.equal(Math.round(at.width), clientWidth, what);
            if (screen.whole)
              assert.equal(Math.round(at.width * screen.ratio), clientWidth * screen.whole, what);
            assert.deepEqual(
              view.touch,
              view.touch.map(() => 'manipulation'),
              what,
            );
            await expectPicture(page, 'first-view.png');
            if (screen.phone) {
              await page.tap('[data-name="Button1"]');
              await h.until(
                'the tap to press',
                async () => h.pressTimes(await h.trace(page)).length === 1,
              );
            }
          },
          {ratio: screen.ratio, viewport},
        ),
      );
    }
  },

  // Every way the game can fail to start shows a message in the page, in Russian, with what the
  // browser said marked as English; while the module comes, its progress.
  async NeverABlankPage() {
    const ways = [
      {
        way: 'the module missing',
        without: ['virdalon-test.wasm'],
        says: /программа не загрузилась/,
        detail: /404/,
      },
      {way: 'the program missing', without: ['virdalon-test.js'], says: /программа не загрузилась/},
      {
        way: 'a module this browser cannot compile',
        says: /не может выполнить её программу/,
        detail: /CompileError|WebAssembly|wasm validation/,
        damage: 'virdalon-test.wasm',
      },
      {
        way: 'a browser without what the page needs',
        says: /этот браузер слишком стар/,
        before: (page) =>
          page.evaluateOnNewDocument(() => {
            delete window.DecompressionStream;
          }),
      },
      {
        way: 'WebAssembly off',
        says: /WebAssembly/,
        before: (page) =>
          page.evaluateOnNewDocument(() => {
            delete window.WebAssembly;
          }),
      },
      {
        way: 'an error before the first frame',
        says: /ошибка при запуске/,
        detail: /no faces here/,
        before: (page) =>
          page.evaluateOnNewDocument(() => {
            FontFace.prototype.load = () => Promise.reject(new Error('no faces here'));
          }),
      },
      {
        way: 'a paint failing before the first frame',
        says: /ошибка при запуске/,
        detail: /no drawing/,
        before: (page) =>
          page.evaluateOnNewDocument(() => {
            CanvasRenderingContext2D.prototype.drawImage = () => {
              throw new Error('no drawing');
            };
          }),
      },
      {
        way: 'a program that ends before its first frame',
        says: /ошибка при запуске/,
        detail: /ended before it showed its window/,
        // Its main returning at once, before it has made its window.
        edit: [
          'virdalon-test.js',
          (code) =>
            code.replace('var entryFunction=Module["_main"];', 'var entryFunction=() => 0;'),
        ],
      },
      {way: 'opened from a file', file: true, says: /из файла/},
      {
        way: 'no script allowed to run',
        without: ['virdalon-start.js'],
        says: /скрипты страницы не выполнились/,
        // The message that the page shows by itself after a while, hurried.
        before: async (page) =>
          (await page.createCDPSession()).send('Animation.setPlaybackRate', {playbackRate: 100}),
        until: '#virdalon-stuck',
        visible: true,
      },
    ];
    for (const way of ways) {
      const copy = await servedCopy({without: way.without});
      if (way.damage) writeFileSync(join(copy.dir, way.damage), 'not a module at all');
      if (way.edit) {
        const [file, change] = way.edit;
        const code = readFileSync(join(copy.dir, file), 'utf8');
        assert.notEqual(change(code), code, `${way.way}: ${file} has nothing to edit`);
        writeFileSync(join(copy.dir, file), change(code));
      }
      const url = way.file ? `file://${copy.dir}/index.html` : copy.url;
      // Firefox runs the page from a file: there the game starts, and no message is due.
      const starts = way.file && h.engine === 'firefox';
      const game = await h.openGame(url, {
        before: way.before,
        until: starts ? undefined : way.until || '.virdalon-failed',
      });
      if (starts) {
        await game.close();
        copy.close();
        continue;
      }
      try {
        if (way.visible) await game.page.waitForSelector(way.until, {visible: true});
        const said = await startMessage(game.page);
        assert.ok(said.shown && !said.form, `${way.way}: ${JSON.stringify(said)}`);
        assert.match(said.text, way.says, way.way);
        if (way.detail) {
          assert.match(said.text, way.detail, way.way);
          assert.equal(said.lang, 'en', way.way);
        }
        assert.equal(await game.page.evaluate(() => document.documentElement.lang), 'ru');
      } finally {
        await game.close();
        copy.close();
      }
    }
    // A slow link: the module's progress, then the game, and the message gone.
    const copy = await servedCopy();
    const slow = async (page) =>
      (await page.createCDPSession()).send('Network.emulateNetworkConditions', {
        offline: false,
        latency: 20,
        downloadThroughput: 150000,
        uploadThroughput: 150000,
      });
    const game = await h.openGame(copy.url, {before: slow, until: '#virdalon-progress[max]'});
    try {
      await h.until(
        'progress shown',
        () =>
          game.page.evaluate(() => {
            const bar = document.getElementById('virdalon-progress');
            return bar.value > 0 && bar.value < bar.max && bar.getBoundingClientRect().width > 0;
          }),
        30000,
        20,
      );
      await game.page.waitForSelector('.virdalon-form:not([hidden])', {timeout: 30000});
      await game.page.waitForSelector('#virdalon-status', {hidden: true});
      assert.deepEqual(await game.problems(), []);
    } finally {
      await game.close();
      copy.close();
    }
  },

  // Each paint paints what changed since the last: no paint in a race repaints more than the
  // five runners' strips and the five places; and of those, the canvas is drawn where its
  // pixels change, not over the strips' unchanging white.
  EachPaintPaintsWhatChanged() {
    return withGame(async (page) => {
      await page.evaluate(() => {
        window.drawn = 0; // the device pixels of the rectangles that paints are clipped to
        const rect = CanvasRenderingContext2D.prototype.rect;
        CanvasRenderingContext2D.prototype.rect = function (x, y, width, height) {
          window.drawn += width * height;
          return rect.call(this, x, y, width, height);
        };
        window.painted = [];
        const paint = Module._virdalon_web_paint;
        Module._virdalon_web_paint = () => {
          const before = Module._virdalon_test_painted_area();
          paint();
          window.painted.push(Module._virdalon_test_painted_area() - before);
        };
      });
      await page.click('[data-name="Button1"]');
      await h.untilFinished(page);
      const painted = await page.evaluate(() => window.painted);
      const most = 5 * (48 + 10) * 48 + 5 * 98 * 24;
      assert.ok(painted.length > 20, `${painted.length} paints`);
      assert.ok(Math.max(...painted) <= most, `paints of ${painted.join(' ')} pixels`);
      const drawn = await page.evaluate(() => window.drawn),
        dirty = painted.reduce((a, b) => a + b, 0);
      assert.ok(drawn <= 0.75 * dirty, `${drawn} pixels drawn of ${dirty} to repaint`);
      await expectPicture(page, 'finished.png');
      // What the paints left is what one whole paint of a new canvas draws, the places' text too.
      const frame = () =>
        page.evaluate(
          () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))),
        );
      const drawnAnew = async () => {
        for (const ratio of [2, 1]) {
          await page.setViewport({width: 1000, height: 600, deviceScaleFactor: ratio});
          await page.evaluate(() => dispatchEvent(new Event('resize')));
          await frame();
        }
        return h.screenshot(page);
      };
      const shot = await h.screenshot(page);
      const whole = await drawnAnew();
      const same = (a, b, what) => {
        const differ = [...a.pixels.keys()].filter((i) => a.pixels[i] !== b.pixels[i]);
        assert.deepEqual(
          differ.slice(0, 5).map((i) => `(${i % a.width},${Math.floor(i / a.width)})`),
          [],
          what,
        );
      };
      same(shot, whole, 'the paints differ from a whole paint');
      // A place written over one as wide: its text alone changes, and is drawn.
      const width = () => page.$eval('[data-name="Label1"]', (label) => label.style.width);
      const before = await width();
      // Not every engine gives the place digits one width (Firefox does not): the first one
      // written as wide as the first place serves.
      let asWide = false;
      for (const place of ['3', '4', '5', '1'].filter((p) => p !== firstRace[0])) {
        await page.evaluate((p) => Module._virdalon_test_place(p), Number(place));
        if ((asWide = (await width()) === before)) break;
      }
      if (!asWide)
        return console.log(`SKIP part in ${h.engine}: no place as wide as ${firstRace[0]}`);
      await frame();
      const written = await h.screenshot(page);
      same(written, await drawnAnew(), 'a new place of the same width differs from a whole paint');
    });
  },

  // An error in the page's half, in each way the page enters the program, is shown on the error
  // display, its message as text; the program goes on, its canvas's states and its race whole.
  async PageErrorsShownAndTheGameGoesOn() {
    const message = 'a <b>bold</b> & <i>odd</i> failure';
    const once = (what) => `(() => {
      const [owner, name] = ${what};
      const real = owner[name];
      owner[name] = function() {
        owner[name] = real;
        throw new Error(${JSON.stringify(message)});
      };
    })()`;
    const paintRequest = once('[window, "queueMicrotask"]');
    const entries = [
      // In a paint, between its clip's save and restore: the race is not touched.
      {
        entry: 'a paint',
        afterPress: once('[CanvasRenderingContext2D.prototype, "drawImage"]'),
        replay: true,
      },
      // In a click on the start button mid-race, as the runners go back: the rest of its
      // handler is skipped, and the next click starts the race again.
      {entry: 'a click', beforePress: paintRequest, midRace: true, again: true},
      // In a wake-up, as a runner's step asks for a paint: the rest of that step is skipped.
      {entry: 'a wake-up', afterPress: paintRequest},
    ];
    for (const {entry, beforePress, afterPress, midRace, again, replay} of entries) {
      await named(entry, () =>
        withGame(async (page) => {
          if (midRace) {
            await page.click('[data-name="Button1"]');
            await sleep(500);
          }
          if (beforePress) await page.evaluate(beforePress);
          await page.click('[data-name="Button1"]');
          if (afterPress) await page.evaluate(afterPress);
          await page.waitForSelector('dialog.virdalon-error[open]');
          assert.deepEqual(
            await dialogTexts(page),
            {name: 'Вирдалон', text: message, lang: 'en', markup: 0},
            entry,
          );
          await page.click('dialog.virdalon-error button');
          await page.waitForSelector('dialog.virdalon-error', {hidden: true});
          if (again) await page.click('[data-name="Button1"]');
          await h.untilFinished(page);
          if (replay) {
            const lines = await h.trace(page);
            assert.deepEqual(lines, h.replay(env('VIRDALON_RACE_SIM'), h.pressTimes(lines)));
            await expectPicture(page, 'finished.png');
          } else {
            // Whatever the places, the picture is the race's as it ended: nothing left unpainted.
            const shot = await h.screenshot(page);
            await page.evaluate(() => Module._virdalon_web_invalidate_all());
            await page.evaluate(
              () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))),
            );
            assert.deepEqual(
              (await h.screenshot(page)).pixels,
              shot.pixels,
              'repainted whole, it differs',
            );
          }
        }),
      );
    }
  },

  // What a screen reader meets: each place read after its lane's caption, the live region saying
  // each finish with its lane; the texts kept for it unseen, in a contrast theme too.
  ScreenReaderHearsEachPlaceWithItsLane() {
    return withGame(async (page) => {
      const read = [];
      const walk = (node) => {
        read.push(`${node.role} ${node.name}`);
        (node.children || []).forEach(walk);
      };
      walk(await page.accessibility.snapshot());
      const texts = read.filter((line) => /^StaticText /.test(line));
      for (let lane = 1; lane <= 5; ++lane) {
        const at = texts.indexOf(`StaticText ${lane} дорожка:`);
        assert.ok(
          at >= 0 && texts[at + 1] === 'StaticText ...',
          `lane ${lane} read as ${texts.join(', ')}`,
        );
      }
      // A contrast theme changes the page's own buttons, and nothing else.
      const buttons = await page.$$eval('.virdalon-button', (all) =>
        all.map((b) => b.getBoundingClientRect().toJSON()),
      );
      const at = await h.board(page);
      const outsideButtons = (shot) =>
        shot.pixels.filter((_, i) => {
          const x = at.x + (i % shot.width) / at.ratio,
            y = at.y + Math.floor(i / shot.width) / at.ratio;
          return !buttons.some(
            (b) => x >= b.left - 1 && x < b.right + 1 && y >= b.top - 1 && y < b.bottom + 1,
          );
        });
      const plain = outsideButtons(await h.screenshot(page));
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setEmulatedMedia', {
        features: [{name: 'forced-colors', value: 'active'}],
      });
      assert.ok(await page.evaluate(() => matchMedia('(forced-colors: active)').matches));
      const forced = outsideButtons(await h.screenshot(page));
      assert.ok(
        forced.every((pixel, i) => pixel === plain[i]),
        'the texts for screen readers are seen',
      );
      await cdp.send('Emulation.setEmulatedMedia', {features: []});
      await page.click('[data-name="Button1"]');
      await h.untilFinished(page);
      const said = await page.$$eval('.virdalon-live > *', (lines) =>
        lines.map((line) => line.textContent),
      );
      assert.deepEqual(
        said.slice(-5).sort(),
        firstRace.map((place, i) => `${i + 1} дорожка: ${place}`).sort(),
      );
    });
  },

  // The page's icon is inside it, the game's own, and its manifest names the game with its icons:
  // the browser asks for no other.
  async InstallableWithTheGamesIcon() {
    const assets = join(references(), '..', '..', 'assets');
    const copy = await servedCopy();
    try {
      await withGame(
        async (page) => {
          const icon = await page.$eval('link[rel="icon"]', (link) => link.getAttribute('href'));
          assert.equal(
            icon,
            `data:image/png;base64,${readFileSync(join(assets, 'icon-32.png')).toString('base64')}`,
          );
          const manifest = await page.$eval('link[rel="manifest"]', (link) =>
            fetch(link.href).then((r) => r.json().then((json) => ({json, base: r.url}))),
          );
          assert.equal(manifest.json.name, 'Вирдалон');
          assert.equal(manifest.json.lang, 'ru');
          assert.ok(
            manifest.json.icons.some((i) => i.sizes === '256x256'),
            JSON.stringify(manifest.json.icons),
          );
          for (const entry of manifest.json.icons) {
            const url = new URL(entry.src, manifest.base).href;
            const bytes = await page.evaluate(
              (u) =>
                fetch(u)
                  .then((r) => r.arrayBuffer())
                  .then((b) => [...new Uint8Array(b)]),
              url,
            );
            const size = entry.sizes.split('x')[0];
            assert.deepEqual(
              Buffer.from(bytes),
              readFileSync(join(assets, `icon-${size}.png`)),
              entry.src,
            );
          }
          await page.reload({waitUntil: 'load'});
          await h.throughHistory(page, -1);
          await h.throughHistory(page, 1);
        },
        {url: copy.url},
      );
      assert.deepEqual(
        copy.requests.filter((path) => /favicon/.test(path)),
        [],
      );
    } finally {
      copy.close();
    }
  },

  // Served by a host that gives the module a wrong type, the module is fetched once, worker and
  // all, with nothing on the console; once the worker keeps the page's files, the page reloaded
  // with no network plays a race.
  async FetchedOnceAndPlaysOffline() {
    const copy = await servedCopy({types: {'.wasm': 'application/octet-stream'}});
    try {
      await withGame(
        async (page) => {
          await h.until('the worker to keep the files', () =>
            page.evaluate(() =>
              navigator.serviceWorker
                .getRegistration()
                .then((r) => !!(r && r.active && r.active.state === 'activated')),
            ),
          );
          assert.deepEqual(
            copy.requests.filter((path) => /\.wasm$/.test(path)),
            ['/virdalon-test.wasm'],
          );
          copy.stop();
          await page.setOfflineMode(true);
          await page.reload({waitUntil: 'load'});
          await page.waitForSelector('.virdalon-form:not([hidden])');
          await page.click('[data-name="Button1"]');
          await h.untilFinished(page);
          assert.deepEqual(await h.places(page), firstRace);
        },
        {url: copy.url},
      );
    } finally {
      copy.close();
    }
  },

  // The ratio changed twenty times mid-race, back to 1 at the end: no warning on the console,
  // and the race drawn as at the first.
  TwentyRatioChangesLeaveNoTrace() {
    return withGame(async (page) => {
      await page.click('[data-name="Button1"]');
      const ratios = [1.25, 2, 3, 1.5, 1.1, 2.5, 1.75, 4, 1.33, 2.25];
      for (const ratio of [...ratios, ...ratios.reverse().slice(1), 1]) {
        await page.setViewport({width: 1000, height: 600, deviceScaleFactor: ratio});
        await page.evaluate(
          () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))),
        );
      }
      await h.untilFinished(page);
      await expectPicture(page, 'finished.png');
    });
  },
};

const name = process.argv[2];
if (name === '--list') {
  console.log(Object.keys(cases).join('\n'));
  process.exit(0);
}
if (!cases[name]) {
  console.error(
    `usage: node page_tests.mjs CASE|--list, CASE one of: ${Object.keys(cases).join(' ')}`,
  );
  process.exit(2);
}
try {
  await cases[name]();
  console.log(`PASS: ${name} in ${h.engine}`);
  process.exit(0);
} catch (error) {
  // What the engine's client cannot do at all skips the case too, as what the engine cannot.
  if (error instanceof h.Skip || error.name === 'UnsupportedOperation') {
    const where =
      (error.stack || '').split('\n').find((line) => line.includes('page_tests.mjs')) || '';
    console.log(
      `SKIP: ${name} in ${h.engine}: ${error.message || `its client cannot, ${where.trim()}`}`,
    );
    process.exit(h.skipCode);
  }
  console.error(`FAIL: ${name} in ${h.engine}: ${error.stack || error}`);
  process.exit(1);
}
