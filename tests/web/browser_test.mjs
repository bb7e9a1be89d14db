// The web build in a real browser: Debian's chromium, headless, with WebGL 2 through
// SwiftShader, driven by puppeteer-core (which downloads no browser), as a phone held
// sideways with touch. Screenshots go to build/web-test/.
//   node --test tests/web/browser_test.mjs        (scripts/web.sh test builds first)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { mkdtemp, mkdir, rm, stat, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from '../../tools/web/serve.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = join(repo, 'build/web');
const shots = join(repo, 'build/web-test');
// A phone in landscape: 915×412 CSS pixels at a device pixel ratio of 2.625.
const phone = { width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: true };

let server, base, browser, profile, scripts;

// One page and what it has said: events, the exit status, a failure shown on the page.
async function open(context, query = '', viewport = phone) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  const log = { events: [], lines: [], exit: null, fail: null, waiters: [] };
  page.on('console', (m) => {
    const text = m.text();
    log.lines.push(text);
    if (text.startsWith('SSEVENT ')) log.events.push(JSON.parse(text.slice(8)));
    else if (text.startsWith('SSEXIT ')) log.exit = Number(text.slice(7));
    else if (text.startsWith('SSFAIL ')) log.fail = text.slice(7);
    for (const w of [...log.waiters]) w();
  });
  page.on('pageerror', (e) => log.lines.push('pageerror: ' + e.message));
  const started = Date.now();
  await page.goto(base + 'index.html' + query);
  return { page, log, started };
}

// Resolves once check() holds for the page's output; fails after `seconds`.
function until(log, what, check, seconds = 30) {
  return new Promise((ok, fail) => {
    const done = () => {
      const r = check(log);
      if (r) { clearTimeout(timer); log.waiters.splice(log.waiters.indexOf(done), 1); ok(r); }
    };
    const timer = setTimeout(() => {
      log.waiters.splice(log.waiters.indexOf(done), 1);
      fail(new Error(`no ${what} within ${seconds} s; last lines:\n` + log.lines.slice(-12).join('\n')));
    }, seconds * 1000);
    log.waiters.push(done);
    done();
  });
}
const scene = (log, name, seconds) =>
  until(log, `scene "${name}"`, (l) => l.events.find((e) => e.type === 'scene' && e.name === name), seconds);
const exited = async (log, seconds = 60) => (await until(log, 'exit', (l) => l.exit !== null, seconds), log.exit);
const errors = (log) => log.events.filter((e) => e.type === 'error');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

before(async () => {
  await stat(join(webDir, 'silent-siege.wasm'));  // build first: scripts/web.sh
  await mkdir(shots, { recursive: true });
  scripts = await mkdtemp(join(tmpdir(), 'ss-web-scripts-'));
  server = await serve(webDir, 0, {
    '/scenarios/': join(repo, 'tests/game/menus/scenarios'),
    '/game-scenarios/': join(repo, 'tests/game/scenario'),
    '/t/': scripts,
    '/web/': join(repo, 'tests/web'),
  });
  base = `http://127.0.0.1:${server.address().port}/`;
  profile = await mkdtemp(join(tmpdir(), 'ss-web-profile-'));
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: 'new',
    userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
           '--no-first-run', '--no-default-browser-check', '--autoplay-policy=no-user-gesture-required'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) await rm(profile, { recursive: true, force: true });
  if (scripts) await rm(scripts, { recursive: true, force: true });
});

describe('web build', { concurrency: false }, () => {
  test('the first visit downloads at most 30 MB, compressed as served', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(phone);
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    let bytes = 0;
    cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    let menu;
    const reached = new Promise((ok, fail) => {
      menu = ok;
      setTimeout(() => fail(new Error('no main menu within 30 s')), 30000);
    });
    page.on('console', (m) => m.text().includes('"type":"scene","frame"') && m.text().includes('"Main Menu"') && menu());
    await page.goto(base + 'index.html');
    await reached;
    console.log(`web build: first visit ${(bytes / 1048576).toFixed(2)} MiB over the wire`);
    assert.ok(bytes > 1048576, 'the wasm and data came over the network');
    assert.ok(bytes <= 30 * 1048576, `${bytes} bytes`);
    await context.close();
  });

  // The centres, in CSS pixels, of what a layout script's `rect` lines name (by last part).
  async function layout(script, names) {
    const context = await browser.createBrowserContext();
    const probe = await open(context, `?script=/web/${script}&seed=1`);
    assert.equal(await exited(probe.log, 90), 0, probe.log.lines.slice(-10).join('\n'));
    await context.close();
    const at = Object.fromEntries(probe.log.events.filter((e) => e.type === 'rect').map((e) => [
      e.path.split('/').pop(),
      { x: (e.x + e.width / 2) / phone.deviceScaleFactor, y: (e.y + e.height / 2) / phone.deviceScaleFactor,
        w: e.width / phone.deviceScaleFactor, h: e.height / phone.deviceScaleFactor, shown: e.visible && !e.covered },
    ]));
    for (const name of names) assert.ok(at[name]?.shown, `${name} on screen: ${JSON.stringify(at[name])}`);
    return at;
  }

  // Fingers down together, moved together in steps, lifted together (CDP touch points).
  async function drag(page, fingers, steps = 8) {
    const cdp = await page.createCDPSession();
    const points = (t) => fingers.map((f, id) => ({ id, x: f.from.x + (f.to.x - f.from.x) * t, y: f.from.y + (f.to.y - f.from.y) * t }));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(0) });
    for (let i = 1; i <= steps; ++i) {
      await sleep(60);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(i / steps) });
    }
    await sleep(200);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
  }

  test('touch plays from the splash into mission 1, two fingers at once', async () => {
    const at = await layout('layout.script', ['Play Button', 'Chapter 1 Button', 'Level 1', 'Ok Button',
                                              'Stealth Move Pad', 'Stealth Look Area']);
    const { page, log, started } = await open(browser.defaultBrowserContext());
    const tap = (name) => page.touchscreen.tap(at[name].x, at[name].y);
    await scene(log, 'Splash', 15);
    await scene(log, 'Main Menu', 15);
    const toMenu = (Date.now() - started) / 1000;
    console.log(`web build: main menu ${toMenu.toFixed(2)} s after navigation (4 s of it the splash)`);
    assert.ok(toMenu <= 8, `main menu after ${toMenu} s`);
    await sleep(300);
    await page.screenshot({ path: join(shots, '01-main-menu.png') });

    await tap('Play Button');
    await scene(log, 'Level Selection', 10);
    await sleep(500);
    await tap('Chapter 1 Button');
    await sleep(800);
    await page.screenshot({ path: join(shots, '02-level-map.png') });
    await tap('Level 1');
    await scene(log, 'Game Play', 30);
    await sleep(1500);
    await page.screenshot({ path: join(shots, '03-mission-briefing.png') });
    await tap('Ok Button');  // the mission starts
    await sleep(1000);
    // Walk forward with the left thumb while the right one turns the view.
    const pad = at['Stealth Move Pad'], look = at['Stealth Look Area'];
    await drag(page, [
      { from: pad, to: { x: pad.x, y: pad.y - pad.h * 0.4 } },
      { from: look, to: { x: look.x + look.w * 0.2, y: look.y } },
    ]);
    await sleep(300);
    await page.screenshot({ path: join(shots, '04-mission-1-moved.png') });
    assert.deepEqual(errors(log), []);
    assert.equal(log.fail, null);
    assert.equal(log.exit, null, 'the game is still running');
    await page.close();
  });

  test('the fire button fires by touch in mission 2', async () => {
    const at = await layout('layout2.script', ['Play Button', 'Chapter 1 Button', 'Level 2', 'Select Button',
                                               'Start Button', 'Other Fire Button']);
    const context = await browser.createBrowserContext();
    const unlock = await open(context, '?script=/web/unlock2.script');
    assert.equal(await exited(unlock.log), 0);
    await unlock.page.close();
    const { page, log } = await open(context);
    const tap = (name) => page.touchscreen.tap(at[name].x, at[name].y);
    await scene(log, 'Main Menu', 15);
    await tap('Play Button');
    await scene(log, 'Level Selection', 10);
    await sleep(500);
    await tap('Chapter 1 Button');
    await sleep(800);
    await tap('Level 2');
    await scene(log, 'Weapon Selection', 10);
    await sleep(500);
    await tap('Select Button');
    await scene(log, 'Game Play', 30);
    await sleep(2500);
    await tap('Start Button');  // the briefing
    await sleep(800);
    const fire = at['Other Fire Button'];
    for (let i = 0; i < 3; ++i) {
      await page.touchscreen.touchStart(fire.x, fire.y);
      await sleep(250);
      await page.touchscreen.touchEnd();
      await sleep(300);
    }
    await page.screenshot({ path: join(shots, '05-mission-2-fired.png') });
    assert.deepEqual(errors(log), []);
    assert.equal(log.fail, null);
    assert.equal(log.exit, null, 'the game is still running');
    await context.close();
  });

  test('a returned settings write survives a closed tab and a reload', async () => {
    await writeFile(join(scripts, 'write.script'),
      'until-scene "Main Menu" 10\nsetting Money float 2345\nclick "Canvas/Play Button"\n' +
      'until-scene "Level Selection" 3\nexpect-setting UnlockedLevel 1\n');
    await writeFile(join(scripts, 'check.script'),
      'until-scene "Main Menu" 10\nexpect-setting Money 2345\nexpect-setting UnlockedLevel 1\n' +
      'expect "Canvas/Top Bar/Coins/Coins Text" Label text "2345"\n');
    const first = await open(browser.defaultBrowserContext(), '?script=/t/write.script&seed=7');
    assert.equal(await exited(first.log), 0, first.log.lines.slice(-10).join('\n'));
    // Closed as soon as the script is done: nothing more is waited for.
    await first.page.close();
    const second = await open(browser.defaultBrowserContext(), '?script=/t/check.script&seed=7');
    assert.equal(await exited(second.log), 0, second.log.lines.slice(-10).join('\n'));
    assert.deepEqual(errors(second.log), []);
    await second.page.close();
  });

  test('without IndexedDB the game runs on memory and says so once', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => Object.defineProperty(window, 'indexedDB', { get: () => undefined }));
    await writeFile(join(scripts, 'memory.script'),
      'until-scene "Main Menu" 10\nsetting Money float 77\nexpect-setting Money 77\n');
    const lines = [];
    let exit = null;
    page.on('console', (m) => {
      lines.push(m.text());
      if (m.text().startsWith('SSEXIT ')) exit = Number(m.text().slice(7));
    });
    await page.setViewport(phone);
    await page.goto(base + 'index.html?script=/t/memory.script');
    await page.waitForFunction(() => document.getElementById('notice').style.display === 'block', { timeout: 20000 });
    for (let i = 0; i < 300 && exit === null; ++i) await sleep(100);
    assert.equal(exit, 0, lines.slice(-10).join('\n'));
    assert.equal(lines.filter((l) => l.startsWith('storage: no IndexedDB')).length, 1);
    assert.match(await page.$eval('#notice', (e) => e.textContent), /No storage/);
    await context.close();
  });

  test('a write IndexedDB refuses is one log line and the game goes on', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    // Reading works (the data directory loads); every write is refused, as a full quota is.
    await page.evaluateOnNewDocument(() => {
      IDBObjectStore.prototype.put = function () { throw new DOMException('quota exceeded', 'QuotaExceededError'); };
    });
    await writeFile(join(scripts, 'refused.script'),
      'until-scene "Main Menu" 10\nsetting Money float 111\nsetting Money float 222\nexpect-setting Money 222\n' +
      'expect "Canvas/Top Bar/Coins/Coins Text" Label text "1000"\nadvance 1\n');
    await page.setViewport(phone);
    const log = { events: [], lines: [], exit: null, fail: null, waiters: [] };
    page.on('console', (m) => {
      const t = m.text();
      log.lines.push(t);
      if (t.startsWith('SSEVENT ')) log.events.push(JSON.parse(t.slice(8)));
      if (t.startsWith('SSEXIT ')) log.exit = Number(t.slice(7));
      for (const w of [...log.waiters]) w();
    });
    await page.goto(base + 'index.html?script=/t/refused.script');
    assert.equal(await exited(log), 0, log.lines.slice(-10).join('\n'));
    const settingsErrors = log.events.filter((e) => e.type === 'log' && e.level === 'error' && e.message.startsWith('settings:'));
    assert.equal(settingsErrors.length, 1, JSON.stringify(settingsErrors));
    assert.equal(log.lines.filter((l) => l.startsWith('storage: IndexedDB refused')).length, 1);
    await context.close();
  });

  test('the desktop scenario scripts run unchanged', async () => {
    // A profile of its own: the scenarios expect a first start.
    for (const name of ['main_menu.script', 'level_map_first.script']) {
      const context = await browser.createBrowserContext();
      const { page, log } = await open(context, `?script=/scenarios/${name}&seed=1`);
      assert.equal(await exited(log, 120), 0, name + ':\n' + log.lines.slice(-10).join('\n'));
      assert.deepEqual(errors(log), [], name);
      await context.close();
    }
  });

  test('mission 0 is won in the browser with the desktop scenario, walking on the grid navigation mesh', async () => {
    const context = await browser.createBrowserContext();
    const { page, log } = await open(context, '?script=/game-scenarios/mission_zero.script&seed=1');
    assert.equal(await exited(log, 240), 0, log.lines.slice(-10).join('\n'));
    assert.deepEqual(errors(log), []);
    // As the desktop run checks it: started once, won once, in that order, and nothing
    // said in error beyond the mission's own progress lines (a navigation mesh not built
    // would be one).
    const groups = log.events.filter((e) => e.type === 'analytics' && e.event === 'join_group').map((e) => e.params.group_id);
    assert.deepEqual(groups.filter((g) => /^Level1(Start|Success)$/.test(g)), ['Level1Start', 'Level1Success']);
    const progress = /^(Phase [0-9]+|InMissionActive|New level unlocked [0-9]+|Level Complete|Level Fail|all enemies [0-9]+|HUD Navigation Canvas Found|Player entered|Player exit|hit object is player)/;
    const said = log.events.filter((e) => e.type === 'log' && e.level === 'error' && !progress.test(e.message));
    assert.deepEqual(said.map((e) => e.message), []);
    await context.close();
  });

  test('analytics reach the collector through fetch, once, and only with consent', async () => {
    // The studio's collector, on a port known before it runs, so the first visit finds it down.
    const port = await new Promise((ok) => {
      const probe = createServer().listen(0, '127.0.0.1', () => {
        const p = probe.address().port;
        probe.close(() => ok(p));
      });
    });
    const url = `http://127.0.0.1:${port}/events`;
    const db = join(scripts, 'events.db');
    const rows = () => new Promise((ok, fail) => execFile('python3', ['-c',
      'import json,sqlite3,sys; d=sqlite3.connect(sys.argv[1]); ' +
      'print(json.dumps(d.execute("SELECT id, name, consent FROM events").fetchall()))', db],
      (e, out) => (e ? fail(e) : ok(JSON.parse(out).map(([id, name, consent]) => ({ id, name, consent }))))));
    const outbox = (page) => page.evaluate(() => {
      try {
        return FS.readFile('/data/analytics-outbox.jsonl', { encoding: 'utf8' }).split('\n').filter(Boolean).map(JSON.parse);
      } catch (e) { return []; }
    });
    const context = await browser.createBrowserContext();
    await writeFile(join(scripts, 'consent.script'),
      // The splash agrees for the player; the menu's choice takes it back for what follows.
      'until-scene "Main Menu" 10\nsetting userConsent int 0\nclick "Canvas/Play Button"\n' +
      'until-scene "Level Selection" 3\nadvance 3\n');
    const first = await open(context, `?script=/t/consent.script&seed=3&collector=${encodeURIComponent(url)}`);
    assert.equal(await exited(first.log), 0, first.log.lines.slice(-10).join('\n'));
    const kept = await outbox(first.page);
    const withConsent = kept.filter((l) => l.consent).map((l) => l.id);
    const without = kept.filter((l) => !l.consent).map((l) => l.id);
    assert.ok(withConsent.length > 0 && without.length > 0, JSON.stringify(kept.map((l) => [l.event, l.consent])));
    // Nobody listening: one line says so and every event stays on the device.
    const away = first.log.events.filter((e) => e.type === 'log' && /^analytics: .* did not take/.test(e.message));
    assert.equal(away.length, 1, JSON.stringify(away));
    await first.page.close();

    const collector = spawn('python3', [join(repo, 'tools/collector'), '--listen', `127.0.0.1:${port}`, '--db', db],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    try {
      await new Promise((ok, fail) => {
        collector.stdout.once('data', (d) => (String(d).startsWith('collector listening') ? ok() : fail(new Error(String(d)))));
        collector.once('exit', (code) => fail(new Error(`the collector ended with ${code}`)));
      });
      await writeFile(join(scripts, 'idle.script'), 'until-scene "Main Menu" 10\nadvance 120\n');
      const second = await open(context, `?script=/t/idle.script&seed=4&collector=${encodeURIComponent(url)}`);
      // The first visit's consented events arrive with the second's, and the outbox drains
      // to the lines that may never leave.
      let stored = [];
      for (const until = Date.now() + 60000; Date.now() < until; await sleep(250)) {
        stored = await rows();
        const left = await outbox(second.page);
        if (withConsent.every((id) => stored.some((r) => r.id === id)) && left.length > 0 && left.every((l) => !l.consent)) break;
      }
      const ids = stored.map((r) => r.id);
      for (const id of withConsent) assert.ok(ids.includes(id), `${id} delivered`);
      for (const id of without) assert.ok(!ids.includes(id), `${id} sent without consent`);
      assert.ok(stored.every((r) => r.consent === 1));
      assert.equal(new Set(ids).size, ids.length);
      const left = await outbox(second.page);
      assert.ok(left.length >= without.length && left.every((l) => !l.consent), JSON.stringify(left));
      assert.deepEqual(errors(second.log), []);
      await second.page.close();
    } finally {
      collector.kill('SIGTERM');
      await context.close();
    }
  });

  test('offline, the service worker starts the game', async () => {
    const { page, log } = await open(browser.defaultBrowserContext());
    await page.evaluate(async () => {
      const reg = await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller)
        await new Promise((ok) => navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true }));
      return reg.active.state;
    });
    await scene(log, 'Main Menu', 15);
    await page.setOfflineMode(true);
    log.events.length = 0;
    await page.reload();
    await scene(log, 'Main Menu', 20);
    await sleep(300);
    await page.screenshot({ path: join(shots, '06-offline-main-menu.png') });
    assert.equal(log.fail, null);
    await page.setOfflineMode(false);
    await page.close();
  });

  test('a hidden tab pauses through the focus path', async () => {
    const { page, log } = await open(browser.defaultBrowserContext());
    await scene(log, 'Main Menu', 15);
    const focus = (value) => until(log, `focus ${value}`, (l) => l.events.find((e) => e.type === 'focus' && e.focused === value), 10);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await focus(false);
    await setHidden(false);
    await focus(true);
    await page.close();
  });

  test('a data package from another build shows one message and a retry', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(phone);
    await page.setRequestInterception(true);
    // The page's code expects the content hash of another build than the data carries.
    page.on('request', async (r) => {
      if (!r.url().endsWith('/silent-siege.js')) return r.continue();
      const body = (await (await fetch(r.url())).text()).replace(/ssBuildId\s*=\s*["'][0-9a-f]+["']/, 'ssBuildId="0000000000000000"');
      r.respond({ status: 200, contentType: 'text/javascript', body });
    });
    await page.goto(base + 'index.html');
    await page.waitForSelector('#retry', { visible: true, timeout: 20000 });
    assert.match(await page.$eval('#status', (e) => e.textContent), /does not match this page/);
    await context.close();
  });

  test('a data package that does not arrive shows one message and a retry', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(phone);
    await page.setRequestInterception(true);
    page.on('request', (r) => (r.url().endsWith('.data') ? r.abort('failed') : r.continue()));
    const fails = [];
    page.on('console', (m) => m.text().startsWith('SSFAIL ') && fails.push(m.text()));
    await page.goto(base + 'index.html');
    await page.waitForSelector('#retry', { visible: true, timeout: 20000 });
    const text = await page.$eval('#status', (e) => e.textContent);
    assert.match(text, /could not be downloaded/);
    assert.equal(fails.length, 1);
    await page.screenshot({ path: join(shots, '07-download-failed.png') });
    await context.close();
  });
});
