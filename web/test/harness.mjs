// What the browser tests and the browser benchmark share: where things are,
// finding Chromium, a static server on a free localhost port, launching
// Chromium through playwright-core, and the native tools they compare with.

import { execFile } from 'node:child_process';
import { accessSync, constants, existsSync, statSync } from 'node:fs';
import { readFile, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

export const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const rootDir = path.dirname(webDir);
export const buildDir = process.env.VEXO_BUILD_DIR ? path.resolve(process.env.VEXO_BUILD_DIR) : path.join(rootDir, 'build');
export const wasmFile = path.join(webDir, 'dist', 'vexo-core.wasm');

const run = promisify(execFile);

function executable(file) {
  try {
    accessSync(file, constants.X_OK);
    return statSync(file).isFile();
  } catch {
    return false;
  }
}

// VEXO_CHROMIUM, else `chromium` on the PATH; null when neither is there.
// A VEXO_CHROMIUM that is not a program is a mistake worth stopping for.
export function findChromium() {
  const chosen = process.env.VEXO_CHROMIUM;
  if (chosen) {
    if (!executable(chosen)) throw new Error(`VEXO_CHROMIUM=${chosen} is not an executable file`);
    return chosen;
  }
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    if (dir && executable(path.join(dir, 'chromium'))) return path.join(dir, 'chromium');
  }
  return null;
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves each mount's folder under its prefix ('/samples/' -> samples/),
// the longest prefix first, plus fixed pages (path -> HTML). Only files
// inside a mount's folder are served. `headers` go on every answer.
export async function serve({ mounts, pages = {}, headers = {} }) {
  const sorted = [...mounts].sort((a, b) => b.prefix.length - a.prefix.length);
  const server = createServer(async (req, res) => {
    const send = (status, type, body) => {
      res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store', ...headers });
      res.end(req.method === 'HEAD' ? undefined : body);
    };
    if (req.method !== 'GET' && req.method !== 'HEAD') return send(405, 'text/plain', 'GET only\n');
    let urlPath;
    try {
      urlPath = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      return send(400, 'text/plain', 'bad path\n');
    }
    if (urlPath in pages) return send(200, types['.html'], pages[urlPath]);
    const mount = sorted.find((m) => urlPath.startsWith(m.prefix));
    if (!mount) return send(404, 'text/plain', 'not found\n');
    let file = path.resolve(mount.dir, '.' + path.posix.normalize('/' + urlPath.slice(mount.prefix.length)));
    if (file !== mount.dir && !file.startsWith(mount.dir + path.sep)) return send(403, 'text/plain', 'outside\n');
    try {
      if ((await stat(file)).isDirectory()) file = path.join(file, 'index.html');
      const body = await readFile(file);
      send(200, types[path.extname(file).toLowerCase()] ?? 'application/octet-stream', body);
    } catch {
      send(404, 'text/plain', 'not found\n');
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const url = `http://127.0.0.1:${server.address().port}`;
  return {
    url,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}

// playwright-core from web/node_modules; null when `npm install` has not run.
export async function loadPlaywright() {
  try {
    return (await import('playwright-core')).chromium;
  } catch {
    return null;
  }
}

// Chromium, headless, quiet on the network; Playwright gives it a fresh
// profile and, as root, --no-sandbox.
export function launchChromium(chromium, executablePath, extraArgs = []) {
  return chromium.launch({
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...extraArgs],
  });
}

// build/bin/NAME, built with ./vexo (which builds only that tool) when it is
// missing.
export async function nativeTool(name) {
  const file = path.join(buildDir, 'bin', name);
  if (existsSync(file)) return file;
  const verb = name.replace(/^vexo-/, '');
  try {
    await run(path.join(rootDir, 'vexo'), [verb, '--help'], { cwd: rootDir, maxBuffer: 64 << 20 });
  } catch (e) {
    throw new Error(`cannot build ${name} with ./vexo ${verb}: ${(e.stderr || e.message).trim().split('\n').slice(-5).join(' | ')}`);
  }
  if (!existsSync(file)) throw new Error(`./vexo ${verb} left no ${file}`);
  return file;
}

// Runs a program; its standard output, or an error with its standard error.
export async function output(file, args, options = {}) {
  try {
    const { stdout } = await run(file, args, { maxBuffer: 256 << 20, ...options });
    return stdout;
  } catch (e) {
    throw new Error(`${path.basename(file)} ${args.join(' ')}: ${(e.stderr || e.message).trim()}`);
  }
}

// Rejects after `ms` with `what` timed out, unless the promise settles first.
export function within(ms, what, promise) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what} took over ${ms / 1000} s`)), ms); }),
  ]).finally(() => clearTimeout(timer));
}
