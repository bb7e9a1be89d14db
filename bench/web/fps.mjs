// Frame rate of the web build in headless chromium (SwiftShader's WebGL 2 on the CPU):
// mission 20, the player firing at an enemy, ten seconds timed at 1280×720 CSS pixels.
//   node bench/web/fps.mjs [RUNS]    (build/web/ first: scripts/web.sh)
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { serve } from '../../tools/web/serve.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(join(repo, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const runs = Number(process.argv[2] || 3);
const server = await serve(join(repo, 'build/web'), 0, { '/bench/': join(repo, 'bench/web') });
const url = `http://127.0.0.1:${server.address().port}/index.html?script=/bench/mission20.script&seed=1`;
const results = [];
for (let run = 0; run < runs; ++run) {
  const profile = await mkdtemp(join(tmpdir(), 'ss-web-bench-'));
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: 'new', userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'] });
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  const marks = [];
  const done = new Promise((ok, fail) => {
    page.on('console', (m) => {
      const t = m.text();
      if (t.startsWith('SSEVENT ')) {
        const e = JSON.parse(t.slice(8));
        if (e.type === 'state' || e.type === 'player') marks.push({ frame: e.frame, at: performance.now() });
        if (e.type === 'error') fail(new Error(t));
      } else if (t.startsWith('SSEXIT ')) ok();
    });
  });
  await page.goto(url);
  await done;
  const [a, b] = marks;
  results.push((b.frame - a.frame) / ((b.at - a.at) / 1000));
  await browser.close();
  await rm(profile, { recursive: true, force: true });
}
server.close();
results.sort((x, y) => x - y);
console.log(`mission 20, 1280x720, headless chromium + SwiftShader: ${results.map((r) => r.toFixed(1)).join(', ')} fps ` +
            `(median ${results[Math.floor(results.length / 2)].toFixed(1)})`);
