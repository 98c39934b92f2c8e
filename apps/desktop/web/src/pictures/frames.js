// Pictures decoded by the page before they are shown: a large one scaled
// down, and the first frame alone of an animation the judge let through only
// as a still. An animation never stands in for its still: where the page
// cannot make one, nothing is shown.
import { judgePicture } from './picture_judge.js';

/** Fits `size` into a `side` × `side` box, never enlarged, each side at least one pixel. */
export function fitted(size, side) {
  const ratio = Math.min(1, side / size.width, side / size.height);
  return { width: Math.max(1, Math.round(size.width * ratio)), height: Math.max(1, Math.round(size.height * ratio)) };
}

async function drawn(blob, size, side, type) {
  if (typeof createImageBitmap !== 'function' || typeof OffscreenCanvas !== 'function') return null;
  const { width, height } = fitted(size, side);
  // The first frame: an animation's bitmap is its first.
  const bitmap = await createImageBitmap(blob, { resizeWidth: width, resizeHeight: height, resizeQuality: 'high' });
  const canvas = new OffscreenCanvas(width, height);
  canvas.getContext('2d').drawImage(bitmap, 0, 0);
  bitmap.close();
  return canvas.convertToBlob(type === 'image/jpeg' ? { type, quality: 0.92 } : { type });
}

/** A picture scaled to fit `side`, re-encoded as JPEG; null where the page cannot. */
export const scaleDown = (blob, size, side) => drawn(blob, size, side, 'image/jpeg');

/** The first frame of an animation, within `side`, as a PNG (its transparency kept); rejects where the page cannot. */
export async function firstFrame(blob, size, side) {
  const still = await drawn(blob, size, side, 'image/png');
  if (!still) throw new Error('no still');
  return still;
}

// The side of a still made of an animation for a viewer.
export const STILL_SIDE = 1600;

/**
 * What of a judged picture (judgeMedia's answer) is drawn within `side`, as a
 * blob: the bytes as they are, or, for an animation judged "still" and for a
 * still picture past `side`, its first frame made small. `still(blob, size,
 * side)` makes that frame. Rejects where it cannot be made.
 */
export function drawnPicture(bytes, judged, side, still = firstFrame) {
  const blob = new Blob([bytes], { type: judged.type });
  const large = judged.frames === 1 && (judged.size.width > side || judged.size.height > side);
  return judged.verdict === 'still' || large ? still(blob, judged.size, side) : Promise.resolve(blob);
}

const jpegs = new Map(); // base64 → data address or null, the latest few
const JPEGS_KEPT = 64;

/**
 * The data address of a base64 JPEG a peer sent (a link preview's picture),
 * or null unless its bytes are a JPEG the judge lets draw whole: the page
 * would draw any picture format behind the address, animated or not.
 */
export function drawableJpeg(base64) {
  if (typeof base64 !== 'string' || !base64) return null;
  if (jpegs.has(base64)) return jpegs.get(base64);
  let shown = null;
  try {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const judged = judgePicture(bytes);
    if (judged.type === 'image/jpeg' && judged.verdict === 'draw') shown = 'data:image/jpeg;base64,' + base64;
  } catch {
    // Not base64: nothing to draw.
  }
  if (jpegs.size >= JPEGS_KEPT) jpegs.delete(jpegs.keys().next().value);
  jpegs.set(base64, shown);
  return shown;
}
