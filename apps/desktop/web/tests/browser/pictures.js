// Real pictures for the browser tests, made without an encoder: a PNG of one
// or two colours (deflated by zlib) and a GIF of one colour whose LZW stream starts
// afresh every two pixels, so every code keeps three bits.
import { deflateSync } from 'node:zlib';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/** A PNG of `width` × `height` in one `rgb` colour, or with its right half in `right`. */
export function png(width, height, rgb, right = rgb) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: width }, (_, x) => (x < width / 2 ? rgb : right)).flat())]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', pixels), chunk('IEND', Buffer.alloc(0))]);
}

/** A GIF of `width` × `height` in one `rgb` colour (a four-colour table, colour 0). */
export function gif(width, height, rgb) {
  const CLEAR = 4;
  const END = 5;
  const codes = [];
  for (let i = 0; i < width * height; i++) {
    if (i % 2 === 0) codes.push(CLEAR);
    codes.push(0);
  }
  codes.push(END);
  const data = [];
  let bits = 0;
  let count = 0;
  for (const code of codes) {
    bits |= code << count;
    count += 3;
    while (count >= 8) {
      data.push(bits & 0xff);
      bits >>= 8;
      count -= 8;
    }
  }
  if (count) data.push(bits & 0xff);
  const blocks = [];
  for (let at = 0; at < data.length; at += 255) blocks.push(data.length - at > 255 ? 255 : data.length - at, ...data.slice(at, at + 255));
  const size = (n) => [n & 0xff, n >> 8];
  return Buffer.from([
    ...Buffer.from('GIF89a'),
    ...size(width),
    ...size(height),
    0x91, 0, 0,
    ...rgb, 0, 0, 0, 255, 255, 255, 128, 128, 128,
    0x2c, 0, 0, 0, 0, ...size(width), ...size(height), 0,
    2,
    ...blocks,
    0,
    0x3b,
  ]);
}

/**
 * `jpeg` with an Exif segment put right after its start marker, holding a
 * GPS latitude (N 41° 0' 30"): what a phone's photo carries.
 */
export function withGpsExif(jpeg) {
  const tiff = Buffer.alloc(80);
  tiff.write('II', 0, 'ascii');
  tiff.writeUInt16LE(42, 2);
  tiff.writeUInt32LE(8, 4);
  // IFD0: one entry, the GPS directory at 26.
  tiff.writeUInt16LE(1, 8);
  tiff.writeUInt16LE(0x8825, 10);
  tiff.writeUInt16LE(4, 12);
  tiff.writeUInt32LE(1, 14);
  tiff.writeUInt32LE(26, 18);
  // GPS directory: the latitude's reference and value (three rationals at 56).
  tiff.writeUInt16LE(2, 26);
  tiff.writeUInt16LE(1, 28);
  tiff.writeUInt16LE(2, 30);
  tiff.writeUInt32LE(2, 32);
  tiff.write('N', 36, 'ascii');
  tiff.writeUInt16LE(2, 40);
  tiff.writeUInt16LE(5, 42);
  tiff.writeUInt32LE(3, 44);
  tiff.writeUInt32LE(56, 48);
  [41, 1, 0, 1, 30, 1].forEach((v, i) => tiff.writeUInt32LE(v, 56 + 4 * i));
  const body = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const head = Buffer.from([0xff, 0xe1, (body.length + 2) >> 8, (body.length + 2) & 0xff]);
  return Buffer.concat([jpeg.subarray(0, 2), head, body, jpeg.subarray(2)]);
}

// The LZW stream (two-bit codes to start) of `count` pixels of colour 0, as a
// real encoder writes it: each code one pixel longer than the last, the table
// cleared when full.
function lzwOfOneColour(count) {
  const CLEAR = 4;
  const END = 5;
  const data = [];
  let size = 3;
  let next = END + 1;
  let bits = 0;
  let held = 0;
  const write = (code) => {
    bits |= code << held;
    held += size;
    while (held >= 8) {
      data.push(bits & 0xff);
      bits >>>= 8;
      held -= 8;
    }
  };
  const output = (code) => {
    write(code);
    if (next > (1 << size) - 1 && size < 12) size++;
  };
  const longer = new Int32Array(4096).fill(-1); // code → the code of one pixel more
  output(CLEAR);
  let prefix = 0;
  for (let i = 1; i < count; i++) {
    if (longer[prefix] >= 0) {
      prefix = longer[prefix];
      continue;
    }
    output(prefix);
    if (next < 4096) {
      longer[prefix] = next++;
    } else {
      write(CLEAR);
      longer.fill(-1);
      next = END + 1;
      size = 3;
    }
    prefix = 0;
  }
  output(prefix);
  output(END);
  if (held) data.push(bits & 0xff);
  return data;
}

const subBlocks = (data) => {
  const out = [];
  for (let at = 0; at < data.length; at += 255) out.push(Math.min(255, data.length - at), ...data.slice(at, at + 255));
  return [...out, 0];
};

/**
 * A looping GIF of `width` × `height` and `frames` frames each as large: the
 * first drawn whole in `rgb`, the others only started (a decoder keeps the
 * frame before). Tens of kilobytes that ask a renderer for gigabytes.
 */
export function gifBomb(width, height, frames, rgb) {
  const size = (n) => [n & 0xff, n >> 8];
  const frame = (data) => [0x21, 0xf9, 4, 0, 10, 0, 0, 0, 0x2c, 0, 0, 0, 0, ...size(width), ...size(height), 0, 2, ...subBlocks(data)];
  const first = frame(lzwOfOneColour(width * height));
  const rest = frame([0x04 | (0x05 << 3)]); // a clear code, then the end
  return Buffer.from([
    ...Buffer.from('GIF89a'),
    ...size(width),
    ...size(height),
    0x81, 0, 0,
    ...rgb, 255, 255, 255, 0, 0, 0, 128, 128, 128,
    ...[0x21, 0xff, 11, ...Buffer.from('NETSCAPE2.0'), 3, 1, 0, 0, 0],
    ...first,
    ...Array.from({ length: frames - 1 }, () => rest).flat(),
    0x3b,
  ]);
}
