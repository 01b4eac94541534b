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
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import * as h from './harness.mjs';
import {decodePng} from './png.mjs';

const env = (name) => {
  if (!process.env[name]) throw new Error(`${name} is not set`);
  return process.env[name];
};
const references = () => env('VIRDALON_REFERENCES');
const firstRace = ['2', '4', '5', '3', '1'];

// The picture matches the reference outside what the page draws in its own way.
async function expectPicture(page, name) {
  const shot = await h.screenshot(page);
  const differ = h.differences(shot, h.reference(references(), name), await h.ownDrawing(page));
  assert.deepEqual(differ, [], `${name}: the page differs from the reference`);
}

// Runs `check(page)` on the page at `url` (the test page, served here, if none), opened as
// `openGame` does, and then finds that nothing went wrong on its console or in its requests.
async function withGame(check, {url, ratio} = {}) {
  const server = url ? null : await h.serve(env('VIRDALON_TEST_PAGE'));
  const game = await h.openGame(url || server.url, {ratio});
  try {
    await check(game.page);
    assert.deepEqual(await game.problems(), []);
  } finally {
    await game.close();
    if (server) server.close();
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Another tab brought to the front, which hides the page; the function returned shows it again.
const anotherTabInFront = (page) => h.hideTab(page);

// The race of a page that was held mid-race runs to its end as after a pause: the clock saw a
// stall, and the race is the replay of its press times, with the first race's places.
async function resumedAsAPause(page) {
  await h.untilFinished(page);
  assert.ok(await page.evaluate(() => Module._virdalon_test_stalls()) >= 1);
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
    assert.ok(delivering < lines.length - 1, `${delivering} wake-ups for ${lines.length - 1} steps`);
    const painted = await paints();
    assert.ok(painted >= delivering && painted <= delivering + presses.length,
              `${painted} paints for ${delivering} wake-ups`);
  }, options);
}

const cases = {
  // The mouse on the start button. The page's faces are the two the program carries, and
  // beyond the game the page is white.
  async FirstRaceByClick() {
    await raceFromTheFirstView(async (page) => {
      const faces = await page.evaluate(() => [...document.fonts].map((f) => `${f.family} ${f.status}`));
      assert.deepEqual(faces.sort(), ['virdalon-Blankenburg_UNZ1A loaded',
                                      'virdalon-LiberationSans-Regular loaded']);
      const whole = decodePng(Buffer.from(await page.screenshot({type: 'png'})));
      for (const [x, y] of [[945, 10], [999, 300], [10, 540], [970, 590]])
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
        addEventListener('keydown', (e) => e.key !== 'Shift' && keysGot.push(e.shiftKey ? 'shifted' : 'plain'), true);
      });
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'BitBtn1');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await focused(), 'Button1');
      assert.deepEqual(await page.evaluate(() => keysGot), ['plain', 'shifted']);
      await h.partly('read the accessibility tree', async () => {
        const read = [];
        const walk = (node) => {
          read.push(`${node.role} ${node.name}`);
          (node.children || []).forEach(walk);
        };
        walk(await page.accessibility.snapshot());
        for (const node of ['button Старт/рестарт', 'button Выход', 'StaticText 1 дорожка:',
                            'StaticText 5 дорожка:', 'StaticText ...'])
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
      assert.ok(inDialog.length > stepsAtOpen + 3, `${inDialog.length - stepsAtOpen} steps in the dialog`);
      assert.equal(h.pressTimes(inDialog).length, 1, 'a press under the dialog');
      await page.click('dialog.virdalon-error button');
      await page.waitForSelector('dialog.virdalon-error', {hidden: true});
      await h.until('four runners in', async () =>
        (await h.trace(page)).filter((line) => / place=/.test(line)).length === 4);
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
      await (await anotherTabInFront(page))();
      await resumedAsAPause(page);
      assert.ok(await page.evaluate(() => Module._virdalon_test_paused_ms()) >= 500);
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
      await sleep(200);  // for a timer set before, which may fire once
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
      const steps = (await h.trace(page)).length;
      await sleep(500);
      assert.equal((await h.trace(page)).length, steps, 'steps after the exit');
    });
  },

  // The zip that make package-web makes, unpacked and served by a plain static server: the game
  // as it ships, all of it from its own files.
  async ZipServedByAStaticServer() {
    const dir = mkdtempSync(join(tmpdir(), 'virdalon-web-'));
    const python = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
                         {cwd: dir, stdio: ['ignore', 'pipe', 'inherit']});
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
      for (const file of ['index.html', 'virdalon.js', 'virdalon.wasm', 'LICENSE.txt',
                          'LICENSES/fonts.txt', 'LICENSES/OFL-1.1.txt'])
        execFileSync('test', ['-s', join(dir, top, file)]);
      await withGame(async (page) => {
        await expectPicture(page, 'first-view.png');
        await page.click('[data-name="Button1"]');
        await h.untilFinished(page);
        assert.deepEqual(await h.places(page), firstRace);
      }, {url: `http://127.0.0.1:${port}/${top}/`});
    } finally {
      python.kill();
      rmSync(dir, {recursive: true, force: true});
    }
  },
};

const name = process.argv[2];
if (name === '--list') {
  console.log(Object.keys(cases).join('\n'));
  process.exit(0);
}
if (!cases[name]) {
  console.error(`usage: node page_tests.mjs CASE|--list, CASE one of: ${Object.keys(cases).join(' ')}`);
  process.exit(2);
}
try {
  await cases[name]();
  console.log(`PASS: ${name} in ${h.engine}`);
  process.exit(0);
} catch (error) {
  // What the engine's client cannot do at all skips the case too, as what the engine cannot.
  if (error instanceof h.Skip || error.name === 'UnsupportedOperation') {
    console.log(`SKIP: ${name} in ${h.engine}: ${error.message}`);
    process.exit(h.skipCode);
  }
  console.error(`FAIL: ${name} in ${h.engine}: ${error.stack || error}`);
  process.exit(1);
}
