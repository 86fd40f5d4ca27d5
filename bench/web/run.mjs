// Time per frame of the WebAssembly module in headless Chromium against the
// native library, on the same 640 x 480 frames rendered by vexo-synth: a
// sharp set and a blurred one. Each side times itself inside its own
// process alike: one untimed read of a frame, then reads of it until 20 ms
// have passed, the mean per read. Both get the very same RGBA bytes (the
// PNGs decoded once here), the browser as an ImageData.
//
//   node bench/web/run.mjs [--frames N] [--algorithm hybrid|scanline|hmm] [--seed S]
//
// Needs ./vexo wasm, ./vexo build, npm install in web/, and Chromium
// (VEXO_CHROMIUM or chromium on the PATH).

import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { decodePng } from '../../web/test/png.mjs';
import {
  buildDir, findChromium, launchChromium, loadPlaywright, nativeTool, output, rootDir, serve, wasmFile, webDir,
} from '../../web/test/harness.mjs';

const { values: opts } = parseArgs({
  options: {
    frames: { type: 'string', default: '30' },
    algorithm: { type: 'string', default: 'hybrid' },
    seed: { type: 'string', default: '1' },
  },
});
const frames = Number(opts.frames);
if (!Number.isInteger(frames) || frames < 1) throw new Error(`--frames wants a positive whole number, not ${opts.frames}`);
if (!['hybrid', 'scanline', 'hmm'].includes(opts.algorithm)) throw new Error(`--algorithm: hybrid, scanline or hmm, not ${opts.algorithm}`);

// A camera's view of a label: placed, sized and turned a little differently
// in each frame, with some sensor noise.
const scene = ['--size', '640x480', '--span', '0.45:0.7', '--offset-x', '-40:40', '--offset-y', '-40:40',
  '--tilt', '-6:6', '--noise', '2'];
const sets = [
  { name: 'sharp', args: [] },
  { name: 'blurred (1.1 modules)', args: ['--blur', '1.1'] },
];

// build/bin/web_native_read, built by CMake in build/ when missing.
async function nativeReader() {
  const built = path.join(buildDir, 'bin', 'web_native_read');
  if (existsSync(built)) return built;
  if (!existsSync(path.join(buildDir, 'CMakeCache.txt'))) throw new Error(`no ${built}: run ./vexo build first`);
  await output('cmake', ['--build', buildDir, '--target', 'web_native_read', '-j', String(os.availableParallelism())]);
  return built;
}

// The set's frames rendered, decoded to RGBA files; each with its reading.
async function renderSet(synth, set, dir, seed) {
  await output(synth, ['--out-dir', dir, '--count', String(frames), '--seed', String(seed), ...scene, ...set.args]);
  const [header, ...rows] = (await readFile(path.join(dir, 'index.tsv'), 'utf8')).trim().split('\n').map((l) => l.split('\t'));
  const fileAt = header.indexOf('file'), readingAt = header.indexOf('reading');
  const out = [];
  for (const row of rows) {
    const png = decodePng(await readFile(path.join(dir, row[fileAt])), row[fileAt]);
    if (png.width !== 640 || png.height !== 480) throw new Error(`${row[fileAt]} is ${png.width} x ${png.height}`);
    const raw = path.join(dir, row[fileAt].replace(/\.png$/, '.rgba'));
    await writeFile(raw, png.rgba);
    out.push({ raw, url: `/frames/${path.basename(dir)}/${path.basename(raw)}`, reading: row[readingAt] });
  }
  return out;
}

async function readNatively(program, list) {
  const lines = (await output(program, ['640', '480', 'rgba', opts.algorithm, ...list.map((f) => f.raw)])).trim().split('\n');
  return lines.map((line) => {
    const [, us, texts] = line.split('\t');
    return { us: Number(us), texts: texts ? texts.split(',') : [] };
  });
}

// In the page: each frame fetched into an ImageData, then timed as natively.
async function readInPage({ urls, algorithm }) {
  const { createReader } = await import('/index.js');
  const reader = await createReader({ algorithm });
  const images = [];
  for (const url of urls)
    images.push(new ImageData(new Uint8ClampedArray(await (await fetch(url)).arrayBuffer()), 640, 480));
  const out = [];
  for (const image of images) {
    let barcodes = reader.read(image);
    const start = performance.now();
    let reads = 0, now;
    do {
      barcodes = reader.read(image);
      ++reads;
      now = performance.now();
    } while (now - start < 20);
    out.push({ us: ((now - start) * 1000) / reads, texts: barcodes.map((b) => b.text) });
  }
  reader.close();
  return { out, isolated: self.crossOriginIsolated };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function tally(list, results) {
  let read = 0, wrong = 0;
  results.forEach((r, i) => {
    if (r.texts.includes(list[i].reading)) ++read;
    wrong += r.texts.filter((t) => t !== list[i].reading).length;
  });
  return { read, wrong, median: median(results.map((r) => r.us)) };
}

async function main() {
  const executable = findChromium();
  if (!executable) throw new Error('no chromium (set VEXO_CHROMIUM or put chromium on the PATH)');
  if (!existsSync(wasmFile)) throw new Error(`${wasmFile} is missing: run ./vexo wasm first`);
  const chromium = await loadPlaywright();
  if (!chromium) throw new Error('playwright-core is not installed: run npm install in web/ first');
  const tmp = await mkdtemp(path.join(os.tmpdir(), 'vexo-webbench-'));
  let server, browser;
  try {
    // One after the other: each may build in build/.
    const synth = await nativeTool('vexo-synth');
    const program = await nativeReader();
    const lists = [];
    for (const [i, set] of sets.entries()) lists.push(await renderSet(synth, set, path.join(tmp, `set${i}`), Number(opts.seed) + i));

    // One side at a time, so that neither runs beside the other.
    const native = [];
    for (const list of lists) native.push(await readNatively(program, list));

    // Cross-origin isolation gives the page's clock its finer resolution.
    server = await serve({
      mounts: [{ prefix: '/', dir: webDir }, { prefix: '/frames/', dir: tmp }],
      pages: { '/bench.html': '<!doctype html><meta charset="utf-8"><title>vexo bench</title>' },
      headers: { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' },
    });
    browser = await launchChromium(chromium, executable);
    const page = await browser.newPage();
    await page.goto(`${server.url}/bench.html`);
    const inBrowser = [];
    let isolated = false;
    for (const list of lists) {
      const r = await page.evaluate(readInPage, { urls: list.map((f) => f.url), algorithm: opts.algorithm });
      inBrowser.push(r.out);
      isolated = r.isolated;
    }
    const version = browser.version();

    const rows = [['set', 'frames', 'read by browser / native', 'median µs browser / native', 'ratio']];
    const wrongs = [];
    sets.forEach((set, i) => {
      const b = tally(lists[i], inBrowser[i]), n = tally(lists[i], native[i]);
      rows.push([set.name, String(frames), `${b.read} / ${n.read}`, `${b.median.toFixed(0)} / ${n.median.toFixed(0)}`,
        (b.median / n.median).toFixed(2)]);
      if (b.wrong || n.wrong) wrongs.push(`${set.name}: wrong numbers read: ${b.wrong} by the browser, ${n.wrong} natively`);
    });
    console.log(`640 x 480 RGBA frames, ${opts.algorithm} decoder, scan mode; Chromium ${version}` +
      `${isolated ? '' : ' (not cross-origin isolated: the page clock is coarse)'}; ${os.cpus()[0]?.model ?? ''}`);
    console.log('| ' + rows[0].join(' | ') + ' |');
    console.log('|' + rows[0].map((_, k) => (k === 0 ? '---' : '---:')).join('|') + '|');
    for (const row of rows.slice(1)) console.log('| ' + row.join(' | ') + ' |');
    for (const w of wrongs) console.log(w);
  } finally {
    await browser?.close().catch(() => {});
    await server?.close();
    await rm(tmp, { recursive: true, force: true });
  }
}

try {
  await main();
} catch (e) {
  console.error(`bench/web: ${e.message}`);
  process.exitCode = 1;
}
