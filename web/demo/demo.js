// The camera demo of vexo-barcode: reads the camera's frames one after the
// other, or one photo, and outlines the barcodes found over the picture.
//
// State for automated tests is on window.vexoDemo (see `demo` below).

import { createReader } from '../index.js';

const $ = (id) => document.getElementById(id);
const video = $('video');
const photo = $('photo');
const overlay = $('overlay');
const stage = $('stage');
const statusLine = $('status');
const resultLine = $('result');
const timingLine = $('timing');
const fileInput = $('file');
const algorithmSelect = $('algorithm');
const sizeSelect = $('size');
const cameraButton = $('camera');
const seenList = $('seen');
const seenCount = $('seen-count');

// ready: settles once the first reader is made (rejects if it cannot be) and
// the camera has started or failed; seen: every text read; last: the latest
// read()'s barcodes; frames: camera frames read; photos: photos read.
const demo = { ready: null, seen: new Set(), last: [], frames: 0, photos: 0, reader: null };
window.vexoDemo = demo;

// Photos larger than this on their longer side are scaled down before reading.
const largestPhotoSide = 4096;
// read() times averaged for the timing line.
const timesKept = 30;

let reader = null;       // null while one is being made
let readerBuild = 0;     // a build overtaken by a newer one closes its reader
let stream = null;       // the camera's stream, kept while a photo is shown
let cameraStart = 0;     // a start overtaken by a newer one stops its stream
let showing = 'camera';  // 'camera' or 'photo'
let loop = 0;            // the frame loop's generation; callbacks of an older one stop
let photoLoad = 0;
let photoName = '';
const times = [];
const listed = new Set(); // the entries of the "read so far" list

// Each video frame is drawn into this one canvas, of the video's own size.
const grab = document.createElement('canvas');
const grabContext = grab.getContext('2d', { willReadFrequently: true });
const photoContext = photo.getContext('2d', { willReadFrequently: true });

// What the overlay shows, kept to draw it again when the page is resized.
let drawn = { barcodes: [], element: video, width: 0, height: 0 };

// --- Messages --------------------------------------------------------------

// One message per source, shown together; the worst kind colours the line.
const messages = new Map(); // source -> { text, kind: 'info' | 'warn' | 'error' }

function say(source, text, kind = 'info') {
  if (text) messages.set(source, { text, kind });
  else messages.delete(source);
  const shown = [...messages.values()];
  const kinds = shown.map((m) => m.kind);
  statusLine.className = kinds.includes('error') ? 'error' : kinds.includes('warn') ? 'warn' : '';
  if (shown.length) statusLine.textContent = shown.map((m) => m.text).join('\n');
  else if (showing === 'photo') statusLine.textContent = `Photo: ${photoName}`;
  else statusLine.textContent = reader ? 'Point the camera at a barcode.' : '';
}

function cameraMessage(error) {
  switch (error?.name) {
    case 'NotAllowedError':
    case 'SecurityError':
      return 'Camera permission was denied: allow the camera in the site settings and press ' +
        '"Try the camera again", or choose a photo.';
    case 'NotFoundError':
    case 'OverconstrainedError':
      return 'No camera found: choose a photo instead.';
    case 'NotReadableError':
    case 'AbortError':
      return 'The camera could not start (another app may be using it): choose a photo, or close ' +
        'the other app and press "Try the camera again".';
    default:
      return `The camera could not start (${error?.name ?? 'error'}: ${error?.message ?? error}): choose a photo instead.`;
  }
}

// --- The reader ------------------------------------------------------------

async function buildReader(algorithm) {
  const build = ++readerBuild;
  const old = reader;
  reader = null;
  demo.reader = null;
  old?.close();
  say('reader', `Loading the ${algorithm} decoder…`);
  let made;
  try {
    made = await createReader({ algorithm });
  } catch (e) {
    if (build === readerBuild)
      say('reader', 'The reader\'s WebAssembly module or its models did not load: run ./vexo wasm in the ' +
        `repository, then reload this page. (${e.message})`, 'error');
    throw e;
  }
  if (build !== readerBuild) {
    made.close();
    return;
  }
  reader = made;
  demo.reader = made;
  times.length = 0;
  say('reader', null);
  if (showing === 'photo') readPhoto();
}

// read() timed; null (and the error shown) if it throws.
function timedRead(image) {
  let barcodes, ms;
  try {
    const t0 = performance.now();
    barcodes = reader.read(image);
    ms = performance.now() - t0;
  } catch (e) {
    say('read', `Reading failed: ${e.message}`, 'error');
    return null;
  }
  if (messages.has('read')) say('read', null);
  return { barcodes, ms };
}

function label(b) {
  return b.addOn ? `${b.text} ${b.addOn}` : b.text;
}

function show(barcodes, element, width, height) {
  demo.last = barcodes;
  for (const b of barcodes) {
    demo.seen.add(b.text);
    const entry = `${b.format} ${b.text}${b.addOn ? ` + ${b.addOn}` : ''}`;
    if (listed.has(entry)) continue;
    listed.add(entry);
    const item = document.createElement('li');
    item.textContent = entry;
    seenList.prepend(item);
  }
  seenCount.textContent = String(listed.size);
  if (barcodes.length) {
    const b = barcodes[0];
    resultLine.textContent = label(b) + ' ';
    const tag = document.createElement('small');
    tag.textContent = b.format + (b.addOn ? ` + ${b.addOn.length}-digit add-on` : '') + (b.blurred ? ', blurred' : '');
    resultLine.append(tag);
  }
  drawn = { barcodes, element, width, height };
  drawOverlay();
}

// --- The camera ------------------------------------------------------------

async function startCamera() {
  const attempt = ++cameraStart;
  stopCamera();
  if (!navigator.mediaDevices?.getUserMedia) {
    say('camera', window.isSecureContext
      ? 'This browser gives no camera access: choose a photo instead.'
      : 'The camera needs a secure page (https, or http://localhost on this machine): choose a photo instead.',
    'warn');
    updateButton();
    return false;
  }
  const [width, height] = sizeSelect.value.split('x').map(Number);
  say('camera', 'Asking for the camera…');
  let got;
  try {
    got = await navigator.mediaDevices.getUserMedia({
      audio: false,
      video: { facingMode: { ideal: 'environment' }, width: { ideal: width }, height: { ideal: height } },
    });
  } catch (e) {
    if (attempt === cameraStart) {
      say('camera', cameraMessage(e), 'warn');
      updateButton();
    }
    return false;
  }
  if (attempt !== cameraStart) {
    got.getTracks().forEach((t) => t.stop());
    return false;
  }
  stream = got;
  times.length = 0; // the mean is of frames of this size
  const track = stream.getVideoTracks()[0];
  track?.addEventListener('ended', () => {
    if (stream !== got) return;
    stream = null;
    say('camera', 'The camera stopped: press "Try the camera again", or choose a photo.', 'warn');
    updateButton();
  });
  video.srcObject = stream;
  say('camera', null);
  if (showing === 'camera') await resumeVideo();
  updateButton();
  return true;
}

function stopCamera() {
  stopLoop();
  if (stream) stream.getTracks().forEach((t) => t.stop());
  stream = null;
  video.srcObject = null;
}

async function resumeVideo() {
  try {
    await video.play();
  } catch (e) {
    // Muted inline video may play without a gesture; if the browser still
    // refuses, the next tap on the page starts it.
    say('camera', 'Tap the page to start the camera picture.', 'warn');
    document.addEventListener('pointerdown', () => { say('camera', null); resumeVideo(); }, { once: true });
    return;
  }
  startLoop();
}

// --- The frame loop --------------------------------------------------------

// requestVideoFrameCallback calls once per new frame. requestAnimationFrame
// calls once per screen refresh, often twice a camera frame, and a camera's
// currentTime moves on every call; there reads are spaced by the camera's
// frame interval. Each step schedules the next only after its read, and
// read() is synchronous: no two reads overlap.
const perFrame = 'requestVideoFrameCallback' in HTMLVideoElement.prototype;

function startLoop() {
  const id = ++loop;
  const frameRate = stream?.getVideoTracks()[0]?.getSettings?.().frameRate || 30;
  const spacing = 0.8 * 1000 / frameRate; // a little under one frame, for the refreshes' jitter
  let lastRead = -Infinity;
  const next = () => {
    if (id !== loop) return;
    if (perFrame) video.requestVideoFrameCallback(step);
    else requestAnimationFrame(step);
  };
  const step = (now) => {
    if (id !== loop) return;
    if (showing === 'camera' && reader && video.readyState >= video.HAVE_CURRENT_DATA &&
        (perFrame || now - lastRead >= spacing)) {
      lastRead = now;
      readVideoFrame();
    }
    next();
  };
  next();
}

function stopLoop() {
  loop++;
}

function readVideoFrame() {
  const width = video.videoWidth, height = video.videoHeight;
  if (!width || !height) return;
  if (grab.width !== width) grab.width = width;
  if (grab.height !== height) grab.height = height;
  grabContext.drawImage(video, 0, 0, width, height);
  const read = timedRead(grabContext.getImageData(0, 0, width, height));
  if (!read) return;
  demo.frames++;
  times.push(read.ms);
  if (times.length > timesKept) times.shift();
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  timingLine.textContent = `read() ${mean.toFixed(1)} ms (mean of the last ${times.length} frames) · ` +
    `${width} × ${height} · ${demo.frames} frames`;
  show(read.barcodes, video, width, height);
}

// --- Photos ----------------------------------------------------------------

async function decodeImage(file) {
  if (typeof createImageBitmap === 'function') return createImageBitmap(file);
  const url = URL.createObjectURL(file);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return image;
  } finally {
    URL.revokeObjectURL(url);
  }
}

async function loadPhoto(file) {
  if (!file) return;
  const load = ++photoLoad;
  say('photo', `Opening ${file.name}…`);
  let image;
  try {
    image = await decodeImage(file);
  } catch {
    if (load === photoLoad)
      say('photo', `${file.name} could not be decoded as an image: choose a PNG, JPEG or another picture this browser opens.`, 'error');
    return;
  }
  if (load !== photoLoad) return;
  const width = image.naturalWidth ?? image.width, height = image.naturalHeight ?? image.height;
  const scale = Math.min(1, largestPhotoSide / Math.max(width, height));
  photo.width = Math.max(1, Math.round(width * scale));
  photo.height = Math.max(1, Math.round(height * scale));
  photoContext.drawImage(image, 0, 0, photo.width, photo.height);
  image.close?.();
  photoName = scale < 1 ? `${file.name} (scaled to ${photo.width} × ${photo.height})` : file.name;
  say('photo', null);
  showPhoto();
  readPhoto();
}

function readPhoto() {
  if (!reader || showing !== 'photo') return; // the reader being made reads it when ready
  const read = timedRead(photoContext.getImageData(0, 0, photo.width, photo.height));
  if (!read) return;
  demo.photos++;
  timingLine.textContent = `read() ${read.ms.toFixed(1)} ms · ${photo.width} × ${photo.height} photo`;
  if (!read.barcodes.length) resultLine.textContent = '–';
  say('photo', read.barcodes.length ? null : `No barcode found in ${photoName}.`, 'warn');
  show(read.barcodes, photo, photo.width, photo.height);
}

function showPhoto() {
  showing = 'photo';
  stopLoop();
  video.pause();
  video.hidden = true;
  photo.hidden = false;
  updateButton();
}

function showCamera() {
  showing = 'camera';
  photoLoad++;
  photo.hidden = true;
  video.hidden = false;
  say('photo', null);
  drawn = { barcodes: [], element: video, width: 0, height: 0 };
  drawOverlay();
  if (stream) resumeVideo();
  else startCamera();
  updateButton();
}

function updateButton() {
  cameraButton.hidden = showing === 'camera' && !!stream;
  cameraButton.textContent = showing === 'photo' ? 'Back to the camera' : 'Try the camera again';
}

// --- The overlay -----------------------------------------------------------

// The overlay covers the element showing the picture, in CSS pixels (times
// the device's pixel ratio for its backing store); the picture sits in that
// element as object-fit: contain puts it.
function drawOverlay() {
  const { barcodes, element, width, height } = drawn;
  const cssWidth = element.clientWidth, cssHeight = element.clientHeight;
  const ratio = window.devicePixelRatio || 1;
  overlay.style.left = `${element.offsetLeft}px`;
  overlay.style.top = `${element.offsetTop}px`;
  overlay.style.width = `${cssWidth}px`;
  overlay.style.height = `${cssHeight}px`;
  const backingWidth = Math.round(cssWidth * ratio), backingHeight = Math.round(cssHeight * ratio);
  if (overlay.width !== backingWidth) overlay.width = backingWidth;
  if (overlay.height !== backingHeight) overlay.height = backingHeight;
  const g = overlay.getContext('2d');
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.clearRect(0, 0, overlay.width, overlay.height);
  if (!barcodes.length || !width || !height || !cssWidth || !cssHeight) return;

  const scale = Math.min(cssWidth / width, cssHeight / height);
  const left = (cssWidth - width * scale) / 2, top = (cssHeight - height * scale) / 2;
  const place = (p) => ({ x: left + p.x * scale, y: top + p.y * scale });
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.lineJoin = 'round';
  g.font = '600 15px system-ui, sans-serif';
  g.textBaseline = 'top';
  for (const b of barcodes) {
    const points = (b.corners ?? [b.start, b.end]).map(place);
    g.beginPath();
    points.forEach((p, i) => (i ? g.lineTo(p.x, p.y) : g.moveTo(p.x, p.y)));
    if (b.corners) g.closePath();
    g.strokeStyle = 'rgb(0 0 0 / 0.6)';
    g.lineWidth = 6;
    g.stroke();
    g.strokeStyle = b.blurred ? '#ffb300' : '#00e050';
    g.lineWidth = 3;
    g.stroke();

    // The number above the outline, or below it where the outline is at the top.
    const text = b.addOn ? `${b.text} + ${b.addOn}` : b.text;
    const boxWidth = g.measureText(text).width + 8, boxHeight = 20;
    const xs = points.map((p) => p.x), ys = points.map((p) => p.y);
    let y = Math.min(...ys) - boxHeight - 4;
    if (y < 0) y = Math.max(...ys) + 4;
    y = Math.min(Math.max(0, y), cssHeight - boxHeight);
    const x = Math.min(Math.max(0, Math.min(...xs)), Math.max(0, cssWidth - boxWidth));
    g.fillStyle = 'rgb(0 0 0 / 0.7)';
    g.fillRect(x, y, boxWidth, boxHeight);
    g.fillStyle = '#fff';
    g.fillText(text, x + 4, y + 3);
  }
}

// --- Wiring ----------------------------------------------------------------

algorithmSelect.addEventListener('change', () => buildReader(algorithmSelect.value).catch(() => {}));
sizeSelect.addEventListener('change', () => {
  if (showing === 'camera') startCamera();
  else stopCamera(); // the new size applies on the way back
  updateButton();
});
cameraButton.addEventListener('click', showCamera);
fileInput.addEventListener('change', () => {
  const file = fileInput.files?.[0];
  fileInput.value = ''; // choosing the same file again reads it again
  loadPhoto(file);
});

// A photo dropped anywhere on the page is read; the browser would open it instead.
let dragDepth = 0;
window.addEventListener('dragenter', (e) => {
  e.preventDefault();
  if (++dragDepth === 1) stage.classList.add('dragging');
});
window.addEventListener('dragleave', () => {
  if (--dragDepth <= 0) { dragDepth = 0; stage.classList.remove('dragging'); }
});
window.addEventListener('dragover', (e) => e.preventDefault());
window.addEventListener('drop', (e) => {
  e.preventDefault();
  dragDepth = 0;
  stage.classList.remove('dragging');
  loadPhoto(e.dataTransfer?.files?.[0]);
});

new ResizeObserver(drawOverlay).observe(stage);
video.addEventListener('loadedmetadata', drawOverlay);

demo.ready = Promise.all([buildReader(algorithmSelect.value), startCamera()]).then(() => {
  say('reader', null);
});
demo.ready.catch(() => {}); // shown on the page; the rejection is for tests that await it
