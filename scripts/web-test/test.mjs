// Browser tests of the page in build/web/: node test.mjs [PAGE_DIR] [OUT_DIR].
// Serves the page on 127.0.0.1, drives the system's Chromium headless over
// the DevTools protocol and checks, as a player would see it: the start
// screen is drawn, the bot's rounds print their round_end lines, touches
// start a round and make the character jump, progress survives a reload,
// the page starts again with the server gone, the sounds are made in short
// slices and kept for the next visit, and a flush's copy to the storage
// leaves the log and the analytics out. Exit 0 when
// all pass.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const pageDir = resolve(process.argv[2] || join(repo, 'build/web'));
const outDir = resolve(process.argv[3] || join(repo, 'build/web-test'));
mkdirSync(outDir, { recursive: true });

const MAX_PAGE_BYTES = 10 * 1000 * 1000;
const MAX_FIRST_FRAME_MS = 3000;
const MAX_SYNTH_SLICE_MS = 16;
// The longest task of the page at a level's start: the frame that puts
// the level in place and draws it first, and the frames after. Here it
// takes 55 to 110 ms (360 to 410 ms before the programs were drawn
// ahead); the bound leaves room for a loaded machine. The page's first
// frame is held to it too (50 to 60 ms here; 400 to 600 ms when the lit
// programs were drawn ahead at the start, before it).
const MAX_LEVEL_START_TASK_MS = 250;
// The bot plays the tutorial and the first level in real time.
const AUTOPLAY_TIMEOUT_MS = 240000;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium on PATH (install Debian\'s chromium, or set CHROMIUM to its path)');
}

const results = [];
async function check(name, body) {
  const started = Date.now();
  try {
    const note = await body();
    results.push({ name, ok: true });
    console.log(`PASS ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)${note ? ': ' + note : ''}`);
  } catch (e) {
    results.push({ name, ok: false });
    console.log(`FAIL ${name}: ${e.message}`);
  }
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

async function until(what, timeoutMs, test, everyMs = 100) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${timeoutMs / 1000} s waiting for ${what}`);
    await new Promise((r) => setTimeout(r, everyMs));
  }
}

// The game's state, once its program runs (null before).
const probe = (page) => page.evaluate(() => (window.Module && Module.calledRun
  ? JSON.parse(Module.UTF8ToString(Module._skyhoop_probe())) : null));

// Opens the page and collects what it prints.
async function open(browser, base, query) {
  const page = await browser.newPage();
  await page.setViewport({ width: 405, height: 720, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push('pageerror: ' + e.message));
  await page.goto(base + query);
  return { page, lines };
}

async function startScreen(page, lines) {
  return until('the start control', 20000, async () => {
    const error = await page.evaluate(() => window.skyhoopError);
    if (error) throw new Error('the page shows an error: ' + error + '\n' + lines.slice(-5).join('\n'));
    const state = await probe(page);
    return state && state.controls && state.controls.find((c) => c.call === 'StartRound' && c.ready) && state;
  });
}

// Share of pixels unlike the loading screen's colour, and the number of
// distinct colours (in steps of 16), of a PNG screenshot.
async function pixelStats(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let unlike = 0;
    for (let i = 0; i < d.length; i += 4) {
      colours.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | (d[i + 2] >> 4));
      if (Math.abs(d[i] - 0x1d) + Math.abs(d[i + 1] - 0x2b) + Math.abs(d[i + 2] - 0x53) > 30) unlike++;
    }
    return { colours: colours.size, unlike: unlike / (d.length / 4), width: c.width, height: c.height };
  }, png.toString('base64'));
}

function roundEnds(lines) {
  return lines.filter((l) => l.includes('"event":"round_end"')).map((l) => JSON.parse(l));
}

const chromium = findChromium();
const profile = mkdtempSync(join(tmpdir(), 'skyhoop-chromium-'));
const args = ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
  '--disable-default-apps', '--mute-audio', '--autoplay-policy=no-user-gesture-required'];
// Chromium refuses to start as root with its sandbox; users are not root.
if (process.getuid?.() === 0) args.push('--no-sandbox');

const server = await serve(pageDir, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile });
const buildScenes = JSON.parse(readFileSync(join(repo, 'content/build.json'), 'utf8')).scenes;

try {
  await check('the page is at most 10 MB', () => {
    const bytes = readdirSync(pageDir).reduce((sum, f) => sum + statSync(join(pageDir, f)).size, 0);
    assert(bytes <= MAX_PAGE_BYTES, `${bytes} bytes`);
    return `${(bytes / 1e6).toFixed(2)} MB`;
  });

  await check('the loading bar counts the bytes while the files arrive', async () => {
    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    // About 2 MB a second: the files take a few seconds.
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 20,
      downloadThroughput: 2e6, uploadThroughput: 2e6 });
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await page.goto(base + '?save=loading');
    const text = await until('a progress text', 10000, () => page.evaluate(() => {
      const t = document.getElementById('status').textContent;
      return /^\d+\.\d MB of \d+\.\d MB \(\d+%\)$/.test(t) && !t.includes('(0%)') && t;
    }), 50);
    const bar = await page.evaluate(() => document.getElementById('fill').style.width);
    await page.screenshot({ path: join(outDir, 'loading.png') });
    await page.close();
    assert(bar !== '0%' && bar !== '', `the bar is at ${bar}`);
    return `"${text}", bar ${bar}`;
  });

  await check('a browser without WebGL2 gets a message in the page', async () => {
    const bare = await puppeteer.launch({ executablePath: chromium, headless: true,
      args: [...args, '--disable-3d-apis'] });
    try {
      const page = await bare.newPage();
      await page.goto(base + '?save=nogl');
      const shown = await until('the message', 10000, () => page.evaluate(() =>
        getComputedStyle(document.getElementById('error')).display !== 'none' &&
        document.getElementById('error-text').textContent));
      await page.screenshot({ path: join(outDir, 'no-webgl2.png') });
      assert(/WebGL2/.test(shown), `the page says "${shown}"`);
      return `"${shown}"`;
    } finally {
      await bare.close();
    }
  });

  await check('the start screen is drawn', async () => {
    const { page, lines } = await open(browser, base, '?save=start');
    await startScreen(page, lines);
    const firstFrame = await page.evaluate(() => window.skyhoopFirstFrameMs);
    const png = await page.screenshot({ path: join(outDir, 'start.png') });
    const stats = await pixelStats(page, png);
    await page.close();
    assert(stats.colours >= 24, `only ${stats.colours} colours on screen`);
    assert(stats.unlike >= 0.5, `${Math.round(stats.unlike * 100)}% of the screen is drawn`);
    assert(firstFrame <= MAX_FIRST_FRAME_MS, `the first frame came after ${Math.round(firstFrame)} ms`);
    return `first frame after ${Math.round(firstFrame)} ms, ${stats.colours} colours, start.png`;
  });

  await check(`the first frame and the level's start hold the page for no task longer than ${MAX_LEVEL_START_TASK_MS} ms`, async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 405, height: 720, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
    // The browser's long tasks (50 ms or more) and the time of each line
    // the game prints, on one clock.
    await page.evaluateOnNewDocument(() => {
      window.skyhoopLongTasks = [];
      window.skyhoopLines = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.skyhoopLongTasks.push({ start: e.startTime, ms: e.duration });
      }).observe({ type: 'longtask', buffered: true });
      // The page sets it in the first frame's task, which then waits for
      // the GPU to build what it draws.
      Object.defineProperty(window, 'skyhoopFirstFrameMs', { configurable: true,
        set(ms) { window.skyhoopFirstFrameAt = performance.now(); window.skyhoopFirstFrameValue = ms; },
        get() { return window.skyhoopFirstFrameValue; } });
      for (const kind of ['log', 'info', 'warn', 'error']) {
        const print = console[kind].bind(console);
        console[kind] = (...parts) => {
          window.skyhoopLines.push({ at: performance.now(), text: parts.join(' ') });
          print(...parts);
        };
      }
    });
    await page.goto(base + '?save=level-start&log-level=info');
    const started = await until('the level\'s start', 20000, () => page.evaluate(() =>
      window.skyhoopError ? { error: window.skyhoopError }
        : (window.skyhoopLines.find((l) => l.text.includes('LevelStart:')) || null)));
    if (started.error) throw new Error('the page shows an error: ' + started.error);
    await new Promise((r) => setTimeout(r, 1000));
    const [tasks, firstFrameAt] = await page.evaluate(() => [window.skyhoopLongTasks, window.skyhoopFirstFrameAt]);
    await page.close();
    const firstFrame = tasks.find((t) => t.start <= firstFrameAt && firstFrameAt <= t.start + t.ms);
    assert(!firstFrame || firstFrame.ms <= MAX_LEVEL_START_TASK_MS,
      `the first frame's task took ${Math.round(firstFrame && firstFrame.ms)} ms`);
    // The line comes in the frame after the one that put the level in
    // place and drew it first: that frame's task ends just before it.
    const near = tasks.filter((t) => t.start + t.ms >= started.at - 100 && t.start <= started.at + 500);
    const longest = near.reduce((most, t) => Math.max(most, t.ms), 0);
    assert(longest <= MAX_LEVEL_START_TASK_MS, `a task of ${Math.round(longest)} ms at the level's start` +
      ` (tasks of 50 ms or more about it: ${near.map((t) => Math.round(t.ms)).join(', ')})`);
    return `the longest task ${Math.round(longest)} ms (${near.length} of 50 ms or more about the start);` +
      ` the first frame's task ${firstFrame ? Math.round(firstFrame.ms) + ' ms' : 'under 50 ms'}`;
  });

  let rounds = [];
  await check('?autoplay&rounds=2 prints the tutorial\'s and the first level\'s round_end lines', async () => {
    const { page, lines } = await open(browser, base, '?autoplay&rounds=2&seed=1&save=auto');
    await until('two round_end lines', AUTOPLAY_TIMEOUT_MS, async () => {
      const error = await page.evaluate(() => window.skyhoopError);
      if (error) throw new Error('the page shows an error: ' + error);
      return roundEnds(lines).length >= 2;
    }, 500);
    rounds = roundEnds(lines);
    // The run ends after the second round: its progress is in the browser's storage once the copy is done.
    await until('the end of the run', 10000, () => page.evaluate(() => window.Module.skyhoopSyncs > 0 &&
      !window.Module.skyhoopSyncing && Module.skyhoopRunOver));
    const storage = await page.evaluate(() => window.Module.skyhoopStorage);
    await page.screenshot({ path: join(outDir, 'autoplay.png') });
    await page.close();
    assert(rounds[0].scene === buildScenes.indexOf('tutorial'), `the first round was scene ${rounds[0].scene}`);
    assert(rounds[0].won, 'the bot lost the tutorial');
    assert(rounds[1].scene !== rounds[0].scene && rounds[1].level === 1,
      `the second round was scene ${rounds[1].scene}, level ${rounds[1].level}`);
    return rounds.map((r) => JSON.stringify(r)).join(' ') +
      `; ${storage.copies} copies to the storage wrote ${storage.files} files, ${storage.bytes} bytes` +
      ` (${storage.logBytesSkipped} bytes of log left to the hidden page and the timer)`;
  });

  await check('the sounds are made in slices that hold no frame up, and kept for the next visit', async () => {
    const page = await browser.newPage();
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    // The pages before kept the sounds: this visit starts without them.
    await page.goto(base + 'manifest.webmanifest');
    await page.evaluate(() => new Promise((resolve, reject) => {
      const request = indexedDB.deleteDatabase('skyhoop-sounds');
      request.onsuccess = resolve;
      request.onerror = () => reject(request.error);
    }));
    const kept = () => page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open('skyhoop-sounds', 1);
      open.onsuccess = () => {
        const count = open.result.transaction('clips').objectStore('clips').count();
        count.onsuccess = () => {
          open.result.close();
          resolve(count.result);
        };
      };
    }));
    const visit = async () => {
      lines.length = 0;
      await page.goto(base + '?save=sound&log-level=info');
      const line = await until('the sounds', 60000, () => lines.find((l) => l.includes('Sounds ready:')), 100);
      const m = /(\d+) clips, (\d+) kept from an earlier visit; synthesised in (\d+) ms over (\d+) slices, the longest ([\d.]+) ms/.exec(line);
      assert(m, `unexpected line "${line}"`);
      return { line: line.slice(line.indexOf('Sounds ready:')), clips: Number(m[1]), kept: Number(m[2]),
        longest: Number(m[5]), damaged: lines.some((l) => l.includes('is damaged: it is synthesised again')) };
    };
    const first = await visit();
    // The budget is 4 ms a slice; a loaded machine may stretch one, but
    // never to a frame's length (a clip made in one go takes many frames).
    assert(first.kept === 0, first.line);
    assert(first.longest <= MAX_SYNTH_SLICE_MS, `a slice took ${first.longest} ms`);
    await until('the sounds to be kept', 10000, async () => (await kept()) === first.clips);
    const second = await visit();
    assert(second.kept === second.clips, `the second visit: ${second.line}`);
    // A damaged copy is made again, never played.
    await page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open('skyhoop-sounds', 1);
      open.onsuccess = () => {
        const clips = open.result.transaction('clips', 'readwrite').objectStore('clips');
        const get = clips.get('music');
        get.onsuccess = () => {
          get.result.samples[1000] ^= 0x40;
          clips.put(get.result, 'music').onsuccess = () => {
            open.result.close();
            resolve();
          };
        };
      };
    }));
    const third = await visit();
    await page.close();
    assert(third.damaged && third.kept === third.clips - 1, `after damage: ${third.line}`);
    return `${first.line}; then ${second.kept} kept; damaged music synthesised again`;
  });

  await check('after a reload the saved level is the next one', async () => {
    assert(rounds.length >= 2, 'no rounds were played');
    const last = rounds[1];
    const { page, lines } = await open(browser, base, '?save=auto');
    const state = await startScreen(page, lines);
    await page.close();
    const expected = last.won ? last.scene + 1 : last.scene;
    assert(state.scene === expected, `scene ${state.scene} loaded, expected ${expected}`);
    return `scene ${state.scene} (${buildScenes[state.scene]})`;
  });

  await check('touches start a round and a tap makes the character jump', async () => {
    const { page, lines } = await open(browser, base, '?save=touch');
    const state = await startScreen(page, lines);
    const start = state.controls.find((c) => c.call === 'StartRound');
    const size = await page.evaluate(() => [innerWidth, innerHeight]);
    await page.touchscreen.tap(start.x * size[0], start.y * size[1]);
    await until('the round to start', 5000, async () => {
      const s = await probe(page);
      return s.player && s.player.canMove;
    });
    // Untouched, the character keeps its place along the level (the
    // tutorial holds it on its prompt).
    let before = await probe(page);
    const still = await until('the character to hold its place', 10000, async () => {
      await new Promise((r) => setTimeout(r, 700));
      const now = await probe(page);
      const holds = Math.abs(now.player.x - before.player.x) < 0.01;
      before = now;
      return holds && now;
    }, 0);
    let taps = 0;
    const moved = await until('a forward jump', 10000, async () => {
      const s = await probe(page);
      if (s.player.jumpingForward || s.player.x > still.player.x + 0.5) return s;
      taps++;
      await page.touchscreen.tap(size[0] / 2, size[1] * 0.6);
      return null;
    }, 300);
    await page.screenshot({ path: join(outDir, 'touch.png') });
    await page.close();
    return `x ${still.player.x.toFixed(2)} -> ${moved.player.x.toFixed(2)} after ${taps} tap(s)`;
  });

  await check('a flush\'s copy to the storage leaves the log and the analytics for the hidden page', async () => {
    const { page, lines } = await open(browser, base, '?save=storage');
    await startScreen(page, lines);
    // Each file of the save folder: the time of its copy in the browser's
    // storage (0 if none) and its time in the page's memory.
    const stored = () => page.evaluate(() => new Promise((resolve, reject) => {
      const dir = '/save/storage';
      const names = Module.FS.readdir(dir).filter((n) => n !== '.' && n !== '..');
      const open = indexedDB.open('/save');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const files = open.result.transaction('FILE_DATA').objectStore('FILE_DATA');
        const out = {};
        let left = names.length;
        for (const name of names) {
          const get = files.get(dir + '/' + name);
          get.onsuccess = () => {
            out[name] = [get.result ? get.result.timestamp.getTime() : 0,
              Module.FS.stat(dir + '/' + name).mtime.getTime()];
            if (--left === 0) resolve(out);
          };
        }
      };
    }));
    // Does what the page's game does (a flush) or what a browser does
    // (hiding the page), then waits for the copy it starts.
    const copied = (what) => page.evaluate((hide) => new Promise((resolve) => {
      const before = Module.skyhoopSyncs;
      if (hide) {
        // Headless tabs never hide: the page is told so as a browser tells it.
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
      } else {
        Module.skyhoopPersist();
      }
      const wait = () => (Module.skyhoopSyncs > before && !Module.skyhoopSyncing ? resolve() : setTimeout(wait, 20));
      wait();
    }), what === 'hide');
    await copied('flush');
    const afterFlush = await stored();
    await copied('hide');
    const afterHiding = await stored();
    await page.close();
    const prefs = afterFlush['prefs.sqlite3'];
    assert(prefs && prefs[0] === prefs[1], `after a flush the store's file is not stored: ${prefs}`);
    for (const name of ['skyhoop.log', 'analytics.ndjson']) {
      const file = afterFlush[name];
      assert(file && file[0] < file[1], `a flush copied ${name}: ${file}`);
      // The game may log its pause after the copy began: the copy holds at
      // least the file as it was when the page was hidden.
      assert(afterHiding[name][0] >= file[1], `hidden, ${name} is not stored: ${afterHiding[name]}`);
    }
    return 'a flush copied the store, not the log or the analytics; hiding the page copied them';
  });

  await check('a hidden tab pauses the game; shown again it resumes', async () => {
    // The pause and the resume are info lines of the log, which the console
    // shows only when asked.
    const { page, lines } = await open(browser, base, '?save=hidden&log-level=info');
    await startScreen(page, lines);
    // Headless tabs never hide: the page is told it is hidden as a
    // browser tells it, with the property and the event.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await until('the pause', 3000, () => lines.some((l) => l.includes('Paused: the window is in the background')));
    await setHidden(false);
    await until('the resume', 3000, () => lines.some((l) => l.includes('Resumed: the window is back')));
    const state = await probe(page);
    await page.close();
    assert(state.controls.length > 0, 'the start screen is gone after the resume');
    return 'paused and resumed';
  });

  await check('with the server gone, a reload still starts', async () => {
    const { page, lines } = await open(browser, base, '?save=offline');
    await until('the offline copy', 20000, () => page.evaluate(async () =>
      !!navigator.serviceWorker.controller && (await caches.keys()).length > 0 &&
      (await (await caches.open('skyhoop-page')).keys()).length >= 9));
    // Once the worker is in charge, a reload online goes through it. The
    // page's address has parameters, and the file is kept once, without
    // them, so the offline copy does not grow with every address.
    await page.reload();
    await startScreen(page, lines);
    const withParameters = await page.evaluate(async () =>
      (await (await caches.open('skyhoop-page')).keys()).map((r) => r.url).filter((u) => u.includes('?')));
    assert(withParameters.length === 0, `the offline copy keeps addresses with parameters: ${withParameters}`);
    server.closeAllConnections();
    await new Promise((r) => server.close(r));
    lines.length = 0;
    await page.reload();
    const state = await startScreen(page, lines);
    const png = await page.screenshot({ path: join(outDir, 'offline.png') });
    const stats = await pixelStats(page, png);
    await page.close();
    assert(stats.colours >= 24, `only ${stats.colours} colours on screen`);
    return `scene ${state.scene} drawn without a server`;
  });
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}

const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} of ${results.length} browser tests passed`);
writeFileSync(join(outDir, 'results.json'), JSON.stringify(results, null, 2));
process.exit(failed ? 1 : 0);
