// Picture headers for tests of what is read before decoding: the first bytes
// of a file of that kind and size, and nothing after them.

/** The header of a PNG of that size. */
export function pngHeader(width, height) {
  const b = new Uint8Array(33);
  b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(b.buffer).setUint32(16, width);
  new DataView(b.buffer).setUint32(20, height);
  return b;
}

/** A GIF of that screen with `frames` frames as large as it, each with no pixel data, then its trailer. */
export function gifHeader(width, height, frames = 1) {
  const le = (n) => [n & 255, n >> 8];
  const frame = [0x2c, 0, 0, 0, 0, ...le(width), ...le(height), 0, 2, 0];
  return new Uint8Array([
    ...[0x47, 0x49, 0x46, 0x38, 0x39, 0x61],
    ...le(width),
    ...le(height),
    0,
    0,
    0,
    ...Array.from({ length: frames }, () => frame).flat(),
    0x3b,
  ]);
}

/** The start of a baseline JPEG of that size: SOI, an APP0 segment, then SOF0. */
export function jpegHeader(width, height) {
  return new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 11, 8, height >> 8, height & 255, width >> 8, width & 255, 3, 0, 0]);
}
