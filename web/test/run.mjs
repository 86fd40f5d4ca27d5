// The JavaScript module in a real browser (headless Chromium): it reads the
// sample frames exactly as the native library does, it reads a fake camera
// through the demo page, and it rejects bad input clearly.
//
//   node test/run.mjs        (from web/, after ./vexo wasm and npm install)
//
// VEXO_CHROMIUM names the browser (default: chromium on the PATH; without
// one the tests are skipped). One line per test, then a summary; the exit
// status is 1 when any test failed.

import { createHash } from 'node:crypto';
import { existsSync, rmSync } from 'node:fs';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { decodePng } from './png.mjs';
import {
  findChromium, launchChromium, loadPlaywright, nativeTool, output, rootDir, serve, wasmFile, webDir, within,
} from './harness.mjs';

const samplesDir = path.join(rootDir, 'samples');
const blankPage = '/test/blank.html';
// Every browser launched, closed at the end even when a test timed out.
const browsers = [];

// ---------------------------------------------------------------------------
// The native readings: vexo-decode --all --json, one JSON object a file.

function nativeBarcodes(json) {
  const list = json.barcodes ?? (json.barcode ? [json] : []);
  return list.map((b) => ({
    text: b.barcode,
    format: b.type,
    addOn: b.addOn ?? '',
    corners: b.corners ? b.corners.map(([x, y]) => ({ x, y })) : null,
  }));
}

async function nativeReadings(decoder, files, args) {
  const lines = (await output(decoder, ['--all', '--json', ...args, ...files])).trim().split('\n');
  const byFile = new Map();
  for (const line of lines) {
    const json = JSON.parse(line);
    if (json.error) throw new Error(`vexo-decode: ${json.file}: ${json.error}`);
    byFile.set(path.resolve(json.file), nativeBarcodes(json));
  }
  return byFile;
}

// ---------------------------------------------------------------------------
// Test 1: every sample frame, read in the page and natively.

// In the page: each case's file fetched, decoded without colour management,
// drawn into a canvas and read; also the SHA-256 of the pixels the reader got.
async function readSamplesInPage(cases) {
  const { createReader } = await import('/index.js');
  const readers = new Map();
  const out = [];
  for (const c of cases) {
    const key = JSON.stringify(c.options);
    if (!readers.has(key)) readers.set(key, await createReader(c.options));
    const blob = await (await fetch(`/samples/${c.file}`)).blob();
    const bitmap = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    const barcodes = readers.get(key).read(canvas);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', pixels));
    out.push({ barcodes, sha256: [...digest].map((b) => b.toString(16).padStart(2, '0')).join('') });
  }
  for (const r of readers.values()) r.close();
  return out;
}

// In the page, only to explain a difference: how many bytes of the canvas
// differ from the reference pixels, and what the reader gives for the grey
// frame made with the decode tool's luminance (double arithmetic, rounded).
async function explainInPage({ file, options, reference }) {
  const { createReader } = await import('/index.js');
  const bitmap = await createImageBitmap(await (await fetch(`/samples/${file}`)).blob(),
    { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  const px = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
  const ref = Uint8Array.from(atob(reference), (ch) => ch.charCodeAt(0));
  let differing = 0, largest = 0, first = -1;
  for (let i = 0; i < px.length; ++i) {
    const d = Math.abs(px[i] - ref[i]);
    if (d) { ++differing; largest = Math.max(largest, d); if (first < 0) first = i; }
  }
  const grey = new Uint8Array(bitmap.width * bitmap.height);
  for (let p = 0; p < grey.length; ++p)
    grey[p] = Math.round(0.299 * px[4 * p] + 0.587 * px[4 * p + 1] + 0.114 * px[4 * p + 2]);
  const reader = await createReader(options);
  const greyBarcodes = reader.read({ data: grey, width: bitmap.width, height: bitmap.height, format: 'grey' });
  reader.close();
  return { differing, largest, first, total: px.length, greyBarcodes };
}

// What differs between two lists of readings, or '' when they agree: the
// same numbers, formats and add-ons in the same order, corners within 0.01 px.
function difference(browser, native) {
  const show = (list) => JSON.stringify(list.map((b) => `${b.text} ${b.format}${b.addOn ? ' +' + b.addOn : ''}`));
  if (browser.length !== native.length || browser.some((b, i) =>
    b.text !== native[i].text || b.format !== native[i].format || (b.addOn || '') !== native[i].addOn))
    return `the browser reads ${show(browser)}, the native library ${show(native)}`;
  for (let i = 0; i < browser.length; ++i) {
    const a = browser[i].corners, b = native[i].corners;
    if (!a !== !b) return `reading ${i}: corners ${a ? 'in the browser only' : 'natively only'}`;
    if (!a) continue;
    for (let k = 0; k < 4; ++k) {
      const dx = Math.abs(a[k].x - b[k].x), dy = Math.abs(a[k].y - b[k].y);
      if (!(dx <= 0.01 && dy <= 0.01))
        return `reading ${i} corner ${k}: browser (${a[k].x}, ${a[k].y}), native (${b[k].x}, ${b[k].y})`;
    }
  }
  return '';
}

// The largest corner difference, and whether every corner is the same float.
function cornerAgreement(browser, native) {
  let largest = 0, same = true;
  browser.forEach((b, i) => (b.corners ?? []).forEach((p, k) => {
    const q = native[i].corners[k];
    largest = Math.max(largest, Math.abs(p.x - q.x), Math.abs(p.y - q.y));
    same &&= Math.fround(p.x) === Math.fround(q.x) && Math.fround(p.y) === Math.fround(q.y);
  }));
  return { largest, same };
}

async function testSamples({ browser, server, decoder }) {
  const pngs = (await readdir(samplesDir)).filter((f) => f.endsWith('.png')).sort();
  if (!pngs.length) throw new Error(`no PNG in ${samplesDir}`);
  // Every frame with the default options; the curved label also as a
  // cylinder of unknown angle, which is how it is meant to be read.
  const cases = [
    ...pngs.map((file) => ({ file, options: {}, args: [] })),
    ...pngs.filter((f) => f.startsWith('curved')).map((file) => ({ file, options: { curvature: -1 }, args: ['--curvature', '-1'] })),
  ];
  const native = new Map();
  for (const args of new Set(cases.map((c) => JSON.stringify(c.args)))) {
    const list = cases.filter((c) => JSON.stringify(c.args) === args);
    native.set(args, await nativeReadings(decoder, list.map((c) => path.join(samplesDir, c.file)), JSON.parse(args)));
  }
  const page = await newPage(browser, server);
  const read = await page.evaluate(readSamplesInPage, cases.map(({ file, options }) => ({ file, options })));
  const problems = [];
  let largest = 0, allSame = true, otherPixels = 0;
  const references = new Map();
  const reference = async (file) => {
    if (!references.has(file)) {
      const png = decodePng(await readFile(path.join(samplesDir, file)), file);
      references.set(file, { rgba: png.rgba, sha256: createHash('sha256').update(png.rgba).digest('hex') });
    }
    return references.get(file);
  };
  for (const [i, c] of cases.entries()) {
    if ((await reference(c.file)).sha256 !== read[i].sha256) ++otherPixels;
    const label = c.file + (c.args.length ? ` (${c.args.join(' ')})` : '');
    const expected = native.get(JSON.stringify(c.args)).get(path.join(samplesDir, c.file));
    if (!expected?.length) { problems.push(`${label}: the native library reads nothing, so there is nothing to compare`); continue; }
    const got = read[i].barcodes;
    const why = difference(got, expected);
    if (!why) {
      const agreement = cornerAgreement(got, expected);
      largest = Math.max(largest, agreement.largest);
      allSame &&= agreement.same;
      continue;
    }
    // Tell a decode that gave other pixels from a reader that read the same
    // pixels otherwise.
    const ref = await reference(c.file);
    const e = await page.evaluate(explainInPage, { file: c.file, options: c.options, reference: Buffer.from(ref.rgba).toString('base64') });
    let cause;
    if (e.differing) {
      cause = `the browser's PNG decode gives other pixels: ${e.differing} of ${e.total} RGBA bytes differ, by up to ${e.largest}, the first at byte ${e.first}`;
    } else {
      const greyWhy = difference(e.greyBarcodes, expected);
      cause = 'the same pixels; ' + (greyWhy
        ? `the grey frame made as the decode tool makes it differs too: ${greyWhy}`
        : 'the grey frame made as the decode tool makes it reads as natively, so the RGBA luminance differs from the decode tool\'s');
    }
    problems.push(`${label}: ${why} (${cause})`);
  }
  await page.close();
  if (problems.length) throw new Error(problems.join('; '));
  return `${cases.length} readings of ${pngs.length} frames as natively; corners ${allSame ? 'the same floats' : `within ${largest.toExponential(1)} px`}; ` +
    (otherPixels ? `the browser decoded ${otherPixels} of the frames to other pixels than the file's` : "the browser's pixels are the files' own");
}

// ---------------------------------------------------------------------------
// Test 2: the demo page reads a fake camera showing a sharp EAN-13 moving
// across, then a blurred UPC-A.

const cameraNumbers = { sharp: '4006381333931', blurred: '036000291452' };

async function cameraVideo(synth, dir) {
  const help = await output(synth, ['--help']);
  if (!help.includes('--video')) throw new Error('vexo-synth has no --video yet');
  const common = ['--size', '640x480', '--frames', '45', '--span', '0.6'];
  const sharp = path.join(dir, 'sharp.y4m'), blurred = path.join(dir, 'blurred.y4m');
  await output(synth, ['--video', sharp, ...common, '--type', 'ean13', '--digits', cameraNumbers.sharp, '--offset-x', '-50:50']);
  await output(synth, ['--video', blurred, ...common, '--type', 'upca', '--digits', cameraNumbers.blurred,
    '--blur', '1.2', '--offset-x', '-40:40']);
  const first = await readFile(sharp), second = await readFile(blurred);
  const headerEnd = second.indexOf(0x0a);
  if (!first.subarray(0, 10).toString('latin1').startsWith('YUV4MPEG2') || headerEnd < 0)
    throw new Error('vexo-synth --video did not write a Y4M file');
  const video = path.join(dir, 'camera.y4m');
  await writeFile(video, Buffer.concat([first, second.subarray(headerEnd + 1)]));
  return video;
}

async function testCamera({ chromium, executable, server, synth, tmp }) {
  if (!existsSync(path.join(webDir, 'demo', 'index.html'))) throw new Error('web/demo/ is not there');
  const video = await cameraVideo(synth, tmp);
  const browser = await launchChromium(chromium, executable, ['--use-fake-ui-for-media-stream',
    '--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${video}`]);
  browsers.push(browser);
  try {
    const context = await browser.newContext({ permissions: ['camera'] });
    const page = await context.newPage();
    const errors = watchErrors(page);
    await page.goto(`${server.url}/demo/`);
    await page.waitForFunction(() => window.vexoDemo?.ready, null, { timeout: 20000 });
    await page.evaluate(() => window.vexoDemo.ready);
    const wanted = Object.values(cameraNumbers);
    const state = () => page.evaluate(() => ({
      seen: [...window.vexoDemo.seen], frames: window.vexoDemo.frames,
      status: document.querySelector('#status')?.textContent ?? '',
    }));
    try {
      await page.waitForFunction((w) => w.every((n) => window.vexoDemo.seen.has(n)), wanted, { timeout: 60000, polling: 250 });
    } catch {
      const s = await state();
      throw new Error(`after ${s.frames} frames the demo has seen ${JSON.stringify(s.seen)}, not both of ${JSON.stringify(wanted)}` +
        ` (status "${s.status}")${errors.length ? '; page errors: ' + errors.join(' | ') : ''}`);
    }
    const s = await state();
    const wrong = s.seen.filter((n) => !wanted.includes(n));
    if (wrong.length) throw new Error(`the demo read numbers that are not in the video: ${JSON.stringify(wrong)}`);
    return `both numbers read within ${s.frames} frames, no other number`;
  } finally {
    await browser.close();
  }
}

// ---------------------------------------------------------------------------
// Test 3: bad input gets the error its kind calls for, and the reader reads
// on afterwards; plain mode reads an ImageData; the scan-line decoder fetches
// no model file.

async function badInputInPage() {
  const { createReader } = await import('/index.js');
  const bitmap = await createImageBitmap(await (await fetch('/samples/ean13.png')).blob(),
    { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  const image = context.getImageData(0, 0, bitmap.width, bitmap.height);
  const describe = (e) => (e instanceof Error ? { name: e.constructor.name, message: e.message } : { name: typeof e, message: String(e) });
  const outcome = async (f) => {
    try {
      return { value: await f() };
    } catch (e) {
      return { error: describe(e) };
    }
  };

  const reader = await createReader();
  const grey10 = { data: new Uint8Array(10), width: 640, height: 480, format: 'grey' };
  const reads = [
    ['a 10-byte grey buffer for 640 x 480', grey10, 'RangeError', /640 x 480.*307200.*\b10\b/],
    ['an RGBA buffer one byte short', { data: new Uint8Array(640 * 480 * 4 - 1), width: 640, height: 480, format: 'rgba' }, 'RangeError', /1228800.*1228799/],
    ['a row stride shorter than a row', { data: new Uint8Array(640 * 480), width: 640, height: 480, format: 'grey', rowStride: 639 }, 'RangeError', /639/],
    ['width 0', { data: new Uint8Array(10), width: 0, height: 480, format: 'grey' }, 'RangeError', /width/],
    ['height 65536', { data: new Uint8Array(10), width: 1, height: 65536, format: 'grey' }, 'RangeError', /height/],
    ["format 'bgr'", { data: new Uint8Array(640 * 480 * 3), width: 640, height: 480, format: 'bgr' }, 'TypeError', /bgr/],
    ['no width', { data: new Uint8Array(640 * 480), height: 480, format: 'grey' }, 'TypeError', /width/],
    ['a fractional height', { data: new Uint8Array(640 * 480), width: 640, height: 479.5, format: 'grey' }, 'TypeError', /height/],
    ['pixels in a plain array', { data: [0, 0, 0], width: 1, height: 1, format: 'rgb' }, 'TypeError', /data/],
    ['null', null, 'TypeError', /read/],
    ['a number', 7, 'TypeError', /read/],
  ];
  const results = [];
  for (const [what, input, name, pattern] of reads)
    results.push({ what, want: name, pattern: pattern.source, ...(await outcome(() => reader.read(input))) });
  // After all of that the reader still reads the frame.
  const after = reader.read(image);
  results.push({ what: 'the frame after the bad calls', wantText: '4006381333931', value: after });

  for (const [what, options, name] of [
    ["algorithm 'nope'", { algorithm: 'nope' }, 'RangeError'],
    ["mode 'sideways'", { mode: 'sideways' }, 'RangeError'],
    ["format 'QR'", { formats: ['QR'] }, 'RangeError'],
    ['curvature as text', { curvature: '10' }, 'TypeError'],
    ['an unknown option', { speed: 2 }, 'TypeError'],
  ])
    results.push({ what: `createReader with ${what}`, want: name, ...(await outcome(() => createReader(options))) });

  reader.close();
  results.push({ what: 'a read after close()', want: 'Error', pattern: 'closed', ...(await outcome(() => reader.read(image))) });

  const plain = await createReader({ mode: 'plain' });
  results.push({ what: "an ImageData in mode 'plain'", plain: true, ...(await outcome(() => plain.read(image))) });
  plain.close();
  return results;
}

async function scanlineInPage() {
  const { createReader } = await import('/index.js');
  const bitmap = await createImageBitmap(await (await fetch('/samples/ean13.png')).blob(),
    { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  const reader = await createReader({ algorithm: 'scanline' });
  const texts = reader.read(bitmap).map((b) => b.text);
  reader.close();
  return texts;
}

async function testBadInput({ browser, server, decoder }) {
  const plainNative = nativeBarcodes(JSON.parse(await output(decoder, ['--plain', '--json', path.join(samplesDir, 'ean13.png')])));
  const page = await newPage(browser, server);
  const problems = [];
  for (const r of await page.evaluate(badInputInPage)) {
    if (r.wantText) {
      const texts = (r.value ?? []).map((b) => b.text);
      if (texts[0] !== r.wantText) problems.push(`${r.what}: read ${JSON.stringify(texts)}, not ${r.wantText}`);
    } else if (r.plain) {
      const texts = (r.value ?? []).map((b) => b.text);
      const want = plainNative.map((b) => b.text);
      if (r.error) problems.push(`${r.what}: ${r.error.name}: ${r.error.message}`);
      else if (!want.length) problems.push(`${r.what}: vexo-decode --plain reads nothing to compare with`);
      else if (JSON.stringify(texts) !== JSON.stringify(want)) problems.push(`${r.what}: read ${JSON.stringify(texts)}, vexo-decode --plain ${JSON.stringify(want)}`);
      else if (r.value.some((b) => b.corners !== null)) problems.push(`${r.what}: corners given in plain mode`);
    } else if (!r.error) {
      problems.push(`${r.what}: no error (${JSON.stringify(r.value)?.slice(0, 80)}), not a ${r.want}`);
    } else if (r.error.name !== r.want) {
      problems.push(`${r.what}: ${r.error.name} (${r.error.message}), not a ${r.want}`);
    } else if (!r.error.message.startsWith('vexo: ')) {
      problems.push(`${r.what}: the message "${r.error.message}" does not start with "vexo: "`);
    } else if (r.pattern && !new RegExp(r.pattern).test(r.error.message)) {
      problems.push(`${r.what}: the message "${r.error.message}" does not say /${r.pattern}/`);
    }
  }
  await page.close();

  // The scan-line decoder needs no model file: none is fetched for it, while
  // a hybrid reader in the same page does fetch them (so the check can fail).
  const fresh = await newPage(browser, server);
  const requested = [];
  fresh.on('request', (request) => requested.push(new URL(request.url()).pathname));
  const texts = await fresh.evaluate(scanlineInPage);
  const models = () => requested.filter((p) => p.endsWith('.bin'));
  if (texts[0] !== '4006381333931') problems.push(`the scan-line reader read ${JSON.stringify(texts)} from ean13.png`);
  if (models().length) problems.push(`the scan-line reader fetched ${models().join(', ')}`);
  await fresh.evaluate(async () => (await (await import('/index.js')).createReader({ algorithm: 'hybrid' })).close());
  if (!models().length) problems.push('a hybrid reader fetched no .bin file either, so the model check sees nothing');
  await fresh.close();
  if (problems.length) throw new Error(problems.join('; '));
  return 'the errors as documented, the reader reads on after them; plain mode reads an ImageData; no model fetched for the scan-line decoder';
}

// ---------------------------------------------------------------------------

function watchErrors(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  return errors;
}

async function newPage(browser, server) {
  const page = await browser.newPage();
  await page.goto(server.url + blankPage);
  return page;
}

async function main() {
  let executable;
  try {
    executable = findChromium();
  } catch (e) {
    console.error(`web tests: ${e.message}`);
    return 1;
  }
  if (!executable) {
    console.log('web tests: skipped (no chromium)');
    return 0;
  }
  if (!existsSync(wasmFile)) {
    console.error(`web tests: ${path.relative(process.cwd(), wasmFile) || wasmFile} is missing: run ./vexo wasm first`);
    return 1;
  }
  const chromium = await loadPlaywright();
  if (!chromium) {
    console.error('web tests: playwright-core is not installed: run npm install in web/ first');
    return 1;
  }
  const tmp = await mkdtemp(path.join(os.tmpdir(), 'vexo-webtest-'));
  // The temporary files go even when the run is cut short (Playwright ends
  // its browsers then too).
  process.on('exit', () => rmSync(tmp, { recursive: true, force: true }));
  for (const [signal, code] of [['SIGINT', 130], ['SIGTERM', 143], ['SIGHUP', 129]]) process.once(signal, () => process.exit(code));
  let server, browser;
  let passed = 0, failed = 0;
  try {
    // One after the other: each may configure and build build/.
    const decoder = await nativeTool('vexo-decode');
    const synth = await nativeTool('vexo-synth');
    server = await serve({
      mounts: [{ prefix: '/', dir: webDir }, { prefix: '/samples/', dir: samplesDir }],
      pages: { [blankPage]: '<!doctype html><meta charset="utf-8"><title>vexo tests</title><body></body>' },
    });
    browser = await launchChromium(chromium, executable);
    browsers.push(browser);
    const shared = { chromium, executable, browser, server, decoder, synth, tmp };
    const tests = [
      ['samples', 60000, testSamples],
      ['camera', 100000, testCamera],
      ['bad input', 40000, testBadInput],
    ];
    for (const [name, ms, test] of tests) {
      const started = Date.now();
      try {
        const note = await within(ms, name, test(shared));
        ++passed;
        console.log(`ok      ${name} (${((Date.now() - started) / 1000).toFixed(1)} s): ${note}`);
      } catch (e) {
        ++failed;
        console.log(`FAILED  ${name}: ${e.message}`);
      }
    }
  } catch (e) {
    ++failed;
    console.log(`FAILED  setting up: ${e.message}`);
  } finally {
    for (const b of browsers) await b.close().catch(() => {});
    await server?.close();
    await rm(tmp, { recursive: true, force: true });
  }
  console.log(`browser: ${passed} passed, ${failed} failed`);
  return failed ? 1 : 0;
}

process.exitCode = await main();
