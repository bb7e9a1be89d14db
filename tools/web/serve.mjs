// Serves build/web/ on 127.0.0.1 with the MIME types a browser needs for a wasm page.
//   node tools/web/serve.mjs DIR [PORT]   (PORT 0 picks a free one; the line "serving URL" tells it)
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.script': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};

export function serve(root, port = 0, extraRoots = {}) {
  root = resolve(root);
  const gzipped = new Map();
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      let path = decodeURIComponent(url.pathname);
      let base = root;
      // Extra folders under a prefix (the browser test serves its scripts that way).
      for (const [prefix, dir] of Object.entries(extraRoots)) {
        if (path.startsWith(prefix)) { base = resolve(dir); path = path.slice(prefix.length - 1); break; }
      }
      let file = normalize(join(base, path));
      if (!file.startsWith(base)) { res.writeHead(403).end(); return; }
      if ((await stat(file).catch(() => null))?.isDirectory()) file = join(file, 'index.html');
      let body = await readFile(file);
      const headers = {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        // Every visit asks again (the service worker, then, holds the offline copy).
        'Cache-Control': 'no-cache',
      };
      // Compressed as a real host would serve it: the wasm shrinks to about a third.
      if (/\bgzip\b/.test(req.headers['accept-encoding'] || '') && body.length > 1024) {
        const key = file + ':' + body.length;
        if (!gzipped.has(key)) gzipped.set(key, gzipSync(body, { level: 6 }));
        body = gzipped.get(key);
        headers['Content-Encoding'] = 'gzip';
      }
      res.writeHead(200, headers);
      res.end(body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((ok) => server.listen(port, '127.0.0.1', () => ok(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [dir = 'build/web', port = '8080'] = process.argv.slice(2);
  const server = await serve(dir, Number(port));
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
}
