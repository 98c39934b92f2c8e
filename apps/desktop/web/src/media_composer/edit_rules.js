// The rules of the media composer's items and edits, as pure functions:
// kinds by extension, what counts as edited, rotating and mirroring (every
// position a fraction of the rotated picture), the crop frame's maths, the
// sizes a picture is drawn and exported at.
export const MAX_ITEMS = 30;
export const MAX_HISTORY = 50;
export const MAX_CAPTION = 4000;
export const MAX_TEXT = 120;
export const MIN_CROP_SIDE = 0.05;
export const FULL_CROP = Object.freeze({ x: 0, y: 0, w: 1, h: 1 });
export const EXPORT_LIMIT = { hd: 4096, normal: 2048 };
export const JPEG_QUALITY = { hd: 0.93, normal: 0.85 };

const KINDS = new Map([
  ['gif', 'gif'],
  ...['jpg', 'jpeg', 'png', 'webp', 'bmp', 'jfif'].map((e) => [e, 'image']),
  ...['mp4', 'webm', 'mov', 'm4v'].map((e) => [e, 'video']),
]);

export const extensionOf = (name) => {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
};

/** "image", "gif", "video" or "file", by the name's extension. */
export const kindOf = (name) => KINDS.get(extensionOf(name)) ?? 'file';

// Photo formats the web engine cannot draw: they go as files, camera data and all.
const UNDRAWN_PHOTOS = new Set(['heic', 'heif', 'tif', 'tiff']);
export const isUndrawnPhoto = (name) => UNDRAWN_PHOTOS.has(extensionOf(name));

export const baseEdits = () => ({ rot: 0, flip: false, crop: null, strokes: [], texts: [], adj: { b: 100, c: 100, s: 100 } });

export function isEdited(e) {
  return (
    e.rot % 360 !== 0 ||
    e.flip ||
    e.crop !== null ||
    e.strokes.length > 0 ||
    e.texts.length > 0 ||
    e.adj.b !== 100 ||
    e.adj.c !== 100 ||
    e.adj.s !== 100
  );
}

// Fractions are kept to 12 places, so that turning a picture all the way
// round gives back exactly the positions it started with.
const frac = (v) => Math.round(v * 1e12) / 1e12;
const mapPoints = (e, fn) => ({
  strokes: e.strokes.map((s) => ({ ...s, pts: s.pts.map(([x, y]) => fn(x, y)) })),
  texts: e.texts.map((t) => {
    const [x, y] = fn(t.x, t.y);
    return { ...t, x, y };
  }),
});

/** A quarter turn clockwise as seen (counter-clockwise in the picture while mirrored). */
export function rotate(e) {
  const rot = (((e.flip ? e.rot - 90 : e.rot + 90) % 360) + 360) % 360;
  const c = e.crop;
  const crop = c && { x: frac(1 - c.y - c.h), y: c.x, w: c.h, h: c.w };
  return { ...e, rot, crop, ...mapPoints(e, (x, y) => [frac(1 - y), x]) };
}

export function mirror(e) {
  const c = e.crop;
  return { ...e, flip: !e.flip, crop: c && { ...c, x: frac(1 - c.x - c.w) }, ...mapPoints(e, (x, y) => [frac(1 - x), y]) };
}

/** The size of the picture once rotated. */
export const rotatedSize = (width, height, rot) => (rot === 90 || rot === 270 ? { W: height, H: width } : { W: width, H: height });

/** The largest centred crop of ratio `r` (width / height) of a W × H picture; none: the whole. */
export function ratioCrop(W, H, r) {
  if (!r) return { ...FULL_CROP };
  let w = 1;
  let h = W / (H * r);
  if (h > 1) {
    h = 1;
    w = (H * r) / W;
  }
  return { x: (1 - w) / 2, y: (1 - h) / 2, w, h };
}

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/** The frame moved by (dx, dy), kept inside the picture. */
export const moveCrop = (c, dx, dy) => ({ ...c, x: clamp(c.x + dx, 0, 1 - c.w), y: clamp(c.y + dy, 0, 1 - c.h) });

/**
 * The frame with `corner` ("nw", "ne", "sw", "se") dragged to (px, py); the
 * opposite corner stays. With a ratio the height follows the width, and
 * where that would leave the picture the width follows the height.
 */
export function dragCorner(c, corner, px, py, ratio, W, H) {
  const west = corner.includes('w');
  const north = corner.includes('n');
  const fixedX = west ? c.x + c.w : c.x;
  const fixedY = north ? c.y + c.h : c.y;
  const x = clamp(px, 0, 1);
  const y = clamp(py, 0, 1);
  let w = Math.max(MIN_CROP_SIDE, west ? fixedX - x : x - fixedX);
  let h = Math.max(MIN_CROP_SIDE, north ? fixedY - y : y - fixedY);
  w = Math.min(w, west ? fixedX : 1 - fixedX);
  h = Math.min(h, north ? fixedY : 1 - fixedY);
  if (ratio) {
    const per = W / (H * ratio); // height per width
    h = w * per;
    const room = north ? fixedY : 1 - fixedY;
    if (h > room) {
      h = room;
      w = h / per;
    }
  }
  return { x: west ? fixedX - w : fixedX, y: north ? fixedY - h : fixedY, w, h };
}

/** Leaving the crop tool: a frame covering more than 99.5 % both ways is no crop. */
export const settledCrop = (c) => (c && c.w > 0.995 && c.h > 0.995 ? null : c);

/**
 * Where a picture of `width` × `height` is drawn at scale `k`: the rotated
 * area S × T and the canvas (the crop of that area, or all of it).
 */
export function drawPlan(width, height, e, k, withCrop = true) {
  const { W, H } = rotatedSize(width, height, e.rot);
  const S = Math.max(1, Math.round(W * k));
  const T = Math.max(1, Math.round(H * k));
  const c = withCrop && e.crop ? e.crop : FULL_CROP;
  return {
    S,
    T,
    width: Math.max(1, Math.round(S * c.w)),
    height: Math.max(1, Math.round(T * c.h)),
    shiftX: -c.x * S,
    shiftY: -c.y * T,
  };
}

/** The scale a picture is exported at: its cropped size brought within 2048 (4096 with HD). */
export function exportScale(width, height, e, hd) {
  const { W, H } = rotatedSize(width, height, e.rot);
  const c = e.crop ?? FULL_CROP;
  const limit = hd ? EXPORT_LIMIT.hd : EXPORT_LIMIT.normal;
  return Math.min(1, limit / Math.max(W * c.w, H * c.h));
}

/** The name with its extension replaced by ".jpg". */
export function jpegName(name) {
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name || 'görsel') + '.jpg';
}

/** View-once is offered only for a batch of pictures, videos and GIFs. */
export const onceAllowed = (items) => items.length > 0 && items.every((item) => item.kind !== 'file');
