// vexo-barcode: EAN-13, UPC-A, EAN-8 and UPC-E barcodes from camera frames,
// sharp or blurred, read by the library compiled to WebAssembly.
//
//   import { createReader } from 'vexo-barcode';
//   const reader = await createReader();          // the hybrid decoder, the default models
//   for (const b of reader.read(imageData)) console.log(b.format, b.text);
//
// One module instance serves every reader of the page; a reader serves one
// call at a time (JavaScript calls it from one thread anyway).

const here = import.meta.url;
const inNode = typeof process !== 'undefined' && !!process.versions?.node;

const algorithms = { scanline: 0, hybrid: 1, hmm: 2 };
const modes = { scan: 0, plain: 1 };
// The format names and the numbers the library counts them by.
const formatNumbers = { ean13: 0, upca: 1, ean8: 2, upce: 3 };
const pixelFormats = { grey: [0, 1], gray: [0, 1], rgb: [1, 3], rgba: [2, 4] };
const optionNames = ['algorithm', 'mode', 'formats', 'curvature', 'rowOffset', 'deviceProfile', 'modelsUrl'];
const templatesName = 'symbol_templates.bin';
const blurModelName = 'blur_model.bin';

export const formats = Object.freeze(['EAN-13', 'UPC-A', 'EAN-8', 'UPC-E']);

let corePromise = null;
const modelDirs = new Map(); // models URL -> promise of its folder in the module's memory

// A file's URL as the module loader and fetch take it: a path under Node.js.
async function local(url) {
  if (!inNode || url.protocol !== 'file:') return url.href;
  const { fileURLToPath } = await import('node:url');
  return fileURLToPath(url);
}

function loadCore() {
  corePromise ??= (async () => {
    const coreUrl = new URL('./dist/vexo-core.js', here);
    const wasmPath = await local(new URL('./dist/vexo-core.wasm', here));
    // The module's Node.js code is CommonJS: it looks for require and
    // __dirname, which an ES module lacks; both are given once, if missing.
    if (inNode) {
      const { createRequire } = await import('node:module');
      globalThis.require ??= createRequire(here);
      globalThis.__dirname ??= await local(new URL('./dist/', here));
    }
    let factory;
    try {
      factory = (await import(coreUrl.href)).default;
    } catch (e) {
      throw new Error(`vexo: cannot load ${coreUrl.href} (build it with ./vexo wasm): ${e.message}`);
    }
    // Node.js's fetch takes no file paths: there the module gets its bytes.
    const settings = { locateFile: (name) => (name.endsWith('.wasm') ? wasmPath : name) };
    if (inNode) settings.wasmBinary = await (await import('node:fs/promises')).readFile(wasmPath);
    return factory(settings);
  })();
  corePromise.catch(() => { corePromise = null; });
  return corePromise;
}

async function fetchBytes(url) {
  if (inNode && url.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    try {
      return new Uint8Array(await readFile(await local(url)));
    } catch (e) {
      throw new Error(`vexo: cannot read the model file ${url.href}: ${e.message}`);
    }
  }
  let response;
  try {
    response = await fetch(url);
  } catch (e) {
    throw new Error(`vexo: cannot fetch the model file ${url.href}: ${e.message}`);
  }
  if (!response.ok) throw new Error(`vexo: cannot fetch the model file ${url.href} (HTTP ${response.status})`);
  return new Uint8Array(await response.arrayBuffer());
}

// The models at `url` written once into the module's in-memory files.
function loadModels(core, url) {
  const key = url.href;
  if (!modelDirs.has(key)) {
    const dir = `/models/${modelDirs.size}`;
    const loading = Promise.all([templatesName, blurModelName].map((n) => fetchBytes(new URL(n, url)))).then(
      ([templates, blurModel]) => {
        core.FS.mkdirTree(dir);
        core.FS.writeFile(`${dir}/${templatesName}`, templates);
        core.FS.writeFile(`${dir}/${blurModelName}`, blurModel);
        return dir;
      });
    loading.catch(() => modelDirs.delete(key));
    modelDirs.set(key, loading);
  }
  return modelDirs.get(key);
}

function oneOf(table, value, what) {
  if (typeof value !== 'string') throw new TypeError(`vexo: ${what} must be a string`);
  if (!(value in table)) throw new RangeError(`vexo: unknown ${what} '${value}' (${Object.keys(table).join(', ')})`);
  return table[value];
}

function integer(value, what) {
  if (typeof value !== 'number' || !Number.isInteger(value)) throw new TypeError(`vexo: ${what} must be an integer`);
  return value;
}

function formatNumber(name) {
  if (typeof name !== 'string') throw new TypeError('vexo: formats must be format names');
  const number = formatNumbers[name.toLowerCase().replace(/[^a-z0-9]/g, '')];
  if (number === undefined) throw new RangeError(`vexo: unknown format '${name}' (${formats.join(', ')})`);
  return number;
}

// The options checked and in the module's terms.
function nativeOptions(options) {
  if (options === null || typeof options !== 'object') throw new TypeError('vexo: options must be an object');
  for (const key of Object.keys(options))
    if (!optionNames.includes(key)) throw new TypeError(`vexo: unknown option '${key}' (${optionNames.join(', ')})`);
  const o = { algorithm: 'hybrid', mode: 'scan', formats: [], curvature: 0, rowOffset: 0, deviceProfile: 0, ...options };
  if (!Array.isArray(o.formats)) throw new TypeError('vexo: formats must be an array of format names');
  if (typeof o.curvature !== 'number' || !Number.isFinite(o.curvature))
    throw new TypeError('vexo: curvature must be a number of degrees');
  return {
    algorithm: oneOf(algorithms, o.algorithm, 'algorithm'),
    mode: oneOf(modes, o.mode, 'mode'),
    formats: o.formats.map(formatNumber).join(''),
    curvature: o.curvature,
    rowOffset: integer(o.rowOffset, 'rowOffset'),
    deviceProfile: integer(o.deviceProfile, 'deviceProfile'),
    modelsUrl: new URL(o.modelsUrl ?? './models/', here),
  };
}

// Reads barcodes; made by createReader.
export class Reader {
  #core;
  #handle;
  #canvas = null;
  #options;

  constructor(core, handle, options) {
    if (!core?.readFrame) throw new TypeError('vexo: make readers with createReader()');
    this.#core = core;
    this.#handle = handle;
    this.#options = Object.freeze({ ...options });
  }

  get options() { return this.#options; }
  get closed() { return this.#handle < 0; }

  // The valid barcodes of a frame, strongest first.
  read(input) {
    if (this.#handle < 0) throw new Error('vexo: the reader is closed');
    const { data, width, height, format, rowStride } = this.#pixels(input);
    const [formatCode, bytes] = oneOfFormat(format);
    const w = side(width, 'width'), h = side(height, 'height');
    const stride = rowStride === undefined ? w * bytes : integer(rowStride, 'rowStride');
    if (stride < w * bytes) throw new RangeError(`vexo: a row stride of ${stride} bytes is shorter than a row of ${w * bytes}`);
    const needed = stride * (h - 1) + w * bytes;
    if (data.length < needed)
      throw new RangeError(`vexo: a ${w} x ${h} ${format} image needs ${needed} bytes, the buffer holds ${data.length}`);
    const address = this.#core.pixelBuffer(this.#handle, needed);
    if (!address) throw new RangeError(`vexo: no memory for a ${w} x ${h} frame`);
    this.#core.HEAPU8.set(data.subarray(0, needed), address);
    const result = this.#core.readFrame(this.#handle, needed, w, h, formatCode, stride);
    if (typeof result === 'string') throw new Error(result);
    return result;
  }

  // Frees the native reader; reading afterwards throws.
  close() {
    if (this.#handle < 0) return;
    registry.unregister(this);
    this.#core.closeReader(this.#handle);
    this.#handle = -1;
  }

  // The pixels of any of the inputs read() takes.
  #pixels(input) {
    if (input === null || typeof input !== 'object') throw new TypeError('vexo: read() takes an image, a canvas or { data, width, height, format }');
    if (isImageData(input)) return { data: input.data, width: input.width, height: input.height, format: 'rgba' };
    if (typeof input.getContext === 'function' && !('videoWidth' in input)) return this.#fromContext(input.getContext('2d', { willReadFrequently: true }), input.width, input.height);
    if (isDrawable(input)) return this.#fromDrawable(input);
    if (!(input.data instanceof Uint8Array || input.data instanceof Uint8ClampedArray))
      throw new TypeError('vexo: the pixels (data) must be a Uint8Array or Uint8ClampedArray');
    return input;
  }

  #fromContext(context, width, height) {
    if (!context) throw new TypeError('vexo: the canvas has no 2d context');
    return this.#pixels(context.getImageData(0, 0, side(width, 'width'), side(height, 'height')));
  }

  // A video, image or bitmap drawn into a canvas kept for the next frame.
  #fromDrawable(source) {
    const width = source.videoWidth ?? source.naturalWidth ?? source.width;
    const height = source.videoHeight ?? source.naturalHeight ?? source.height;
    side(width, 'width'), side(height, 'height');
    if (!this.#canvas) this.#canvas = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(width, height) : document.createElement('canvas');
    if (this.#canvas.width !== width) this.#canvas.width = width;
    if (this.#canvas.height !== height) this.#canvas.height = height;
    const context = this.#canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(source, 0, 0, width, height);
    return this.#fromContext(context, width, height);
  }
}

// Readers the page dropped without close() free their native side later.
const registry = new FinalizationRegistry(({ core, handle }) => core.closeReader(handle));

function isImageData(x) {
  return (typeof ImageData !== 'undefined' && x instanceof ImageData);
}

function isDrawable(x) {
  return (typeof ImageBitmap !== 'undefined' && x instanceof ImageBitmap) ||
    (typeof HTMLVideoElement !== 'undefined' && x instanceof HTMLVideoElement) ||
    (typeof HTMLImageElement !== 'undefined' && x instanceof HTMLImageElement);
}

function oneOfFormat(format) {
  if (typeof format !== 'string' || !(format in pixelFormats))
    throw new TypeError(`vexo: the pixel format must be 'grey', 'rgb' or 'rgba', not ${JSON.stringify(format)}`);
  return pixelFormats[format];
}

function side(value, what) {
  if (typeof value !== 'number' || !Number.isInteger(value)) throw new TypeError(`vexo: the ${what} must be an integer`);
  if (value < 1 || value > 65535) throw new RangeError(`vexo: the ${what} ${value} is outside 1 to 65535`);
  return value;
}

// A reader; the models are fetched only for the hybrid and HMM decoders.
export async function createReader(options = {}) {
  const o = nativeOptions(options);
  const core = await loadCore();
  const dir = o.algorithm === algorithms.scanline ? '' : await loadModels(core, o.modelsUrl);
  const templates = dir && `${dir}/${templatesName}`, blurModel = dir && `${dir}/${blurModelName}`;
  const handle = core.openReader(o.algorithm, o.mode, o.formats, o.curvature, o.rowOffset, o.deviceProfile,
    templates, blurModel);
  if (handle < 0) throw new Error(core.takeLastError());
  const reader = new Reader(core, handle, { ...options });
  registry.register(reader, { core, handle }, reader);
  return reader;
}
