// A PNG's pixels as RGBA bytes, decoded in Node.js with its zlib: the
// reference the browser's decode of the same file is compared with. Takes
// what the project's tools write (8 bits a channel, grey, grey with alpha,
// RGB or RGBA, not interlaced) and refuses anything else.

import { inflateSync } from 'node:zlib';

const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const channelsOf = { 0: 1, 2: 3, 4: 2, 6: 4 };

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

export function decodePng(bytes, name = 'the PNG') {
  const buf = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (buf.length < 8 || !buf.subarray(0, 8).equals(signature)) throw new Error(`${name} is not a PNG`);
  let width = 0, height = 0, channels = 0;
  const idat = [];
  for (let at = 8; at + 8 <= buf.length;) {
    const length = buf.readUInt32BE(at);
    const type = buf.toString('latin1', at + 4, at + 8);
    const body = buf.subarray(at + 8, at + 8 + length);
    if (body.length !== length) throw new Error(`${name}: the ${type} chunk is cut short`);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colourType = body[9], interlace = body[12];
      channels = channelsOf[colourType] ?? 0;
      if (depth !== 8 || !channels || interlace !== 0)
        throw new Error(`${name}: depth ${depth}, colour type ${colourType}, interlace ${interlace} is not decoded here`);
    } else if (type === 'IDAT') {
      idat.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  if (!channels || !idat.length) throw new Error(`${name} has no header or no pixels`);
  const raw = inflateSync(Buffer.concat(idat));
  const rowBytes = width * channels;
  if (raw.length < height * (rowBytes + 1)) throw new Error(`${name}: the pixel data is cut short`);
  const plain = new Uint8Array(height * rowBytes);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (rowBytes + 1)];
    const src = y * (rowBytes + 1) + 1, dst = y * rowBytes, up = dst - rowBytes;
    for (let i = 0; i < rowBytes; ++i) {
      const a = i >= channels ? plain[dst + i - channels] : 0;
      const b = y > 0 ? plain[up + i] : 0;
      const c = y > 0 && i >= channels ? plain[up + i - channels] : 0;
      const x = raw[src + i];
      let v;
      switch (filter) {
        case 0: v = x; break;
        case 1: v = x + a; break;
        case 2: v = x + b; break;
        case 3: v = x + ((a + b) >> 1); break;
        case 4: v = x + paeth(a, b, c); break;
        default: throw new Error(`${name}: row ${y} has the unknown filter ${filter}`);
      }
      plain[dst + i] = v & 0xff;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let p = 0; p < width * height; ++p) {
    const s = p * channels, d = p * 4;
    if (channels <= 2) {
      rgba[d] = rgba[d + 1] = rgba[d + 2] = plain[s];
      rgba[d + 3] = channels === 2 ? plain[s + 1] : 255;
    } else {
      rgba[d] = plain[s];
      rgba[d + 1] = plain[s + 1];
      rgba[d + 2] = plain[s + 2];
      rgba[d + 3] = channels === 4 ? plain[s + 3] : 255;
    }
  }
  return { width, height, channels, rgba };
}
