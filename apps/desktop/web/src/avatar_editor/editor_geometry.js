// The avatar editor's picture maths: at zoom 1 the (turned) picture covers
// the 320 px stage, the offset never uncovers it, and drawing into a square
// of any side gives the same picture at that side.
export const STAGE_PX = 320;
export const OUTPUT_PX = 640;
export const ZOOM_MIN = 1;
export const ZOOM_MAX = 4;
export const WHEEL_FACTOR = 1.08;
export const BRIGHTNESS_MIN = 60;
export const BRIGHTNESS_MAX = 140;

export const initialEdit = () => ({ zoom: 1, rotation: 0, brightness: 100, offset: { x: 0, y: 0 } });

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

/** The picture's size as it stands on the stage: turned a quarter, width and height swap. */
export const turnedSize = ({ width, height }, rotation) =>
  rotation % 180 === 0 ? { width, height } : { width: height, height: width };

/** Stage pixels per picture pixel at zoom 1: the larger ratio, so the stage is covered. */
export function baseScale(size, rotation) {
  const { width, height } = turnedSize(size, rotation);
  return Math.max(STAGE_PX / width, STAGE_PX / height);
}

/** How far the picture's centre may move from the stage's, each way. */
export function offsetLimit(size, rotation, zoom) {
  const { width, height } = turnedSize(size, rotation);
  const scale = baseScale(size, rotation) * zoom;
  return {
    x: Math.max(0, (width * scale - STAGE_PX) / 2),
    y: Math.max(0, (height * scale - STAGE_PX) / 2),
  };
}

function clampedOffset(offset, size, rotation, zoom) {
  const limit = offsetLimit(size, rotation, zoom);
  // "+ 0" turns a clamped -0 into 0.
  return { x: clamp(offset.x, -limit.x, limit.x) + 0, y: clamp(offset.y, -limit.y, limit.y) + 0 };
}

/** The edit moved by (dx, dy) stage pixels, kept covering the stage. */
export const dragged = (edit, size, dx, dy) => ({
  ...edit,
  offset: clampedOffset({ x: edit.offset.x + dx, y: edit.offset.y + dy }, size, edit.rotation, edit.zoom),
});

/** The edit at `zoom` (kept within 1 to 4), its offset clamped again. */
export function zoomed(edit, size, zoom) {
  const next = clamp(Number.isFinite(zoom) ? zoom : ZOOM_MIN, ZOOM_MIN, ZOOM_MAX);
  return { ...edit, zoom: next, offset: clampedOffset(edit.offset, size, edit.rotation, next) };
}

/** One wheel step: up zooms in by 1.08, down out. */
export const wheeled = (edit, size, deltaY) =>
  deltaY === 0 ? edit : zoomed(edit, size, deltaY < 0 ? edit.zoom * WHEEL_FACTOR : edit.zoom / WHEEL_FACTOR);

/** A quarter turn clockwise; the offset starts again from the centre. */
export const rotated = (edit) => ({ ...edit, rotation: (edit.rotation + 90) % 360, offset: { x: 0, y: 0 } });

export const brightened = (edit, brightness) => ({
  ...edit,
  brightness: clamp(Number.isFinite(brightness) ? brightness : 100, BRIGHTNESS_MIN, BRIGHTNESS_MAX),
});

/** Draws `image` (of `size`) as `edit` places it into a square canvas context of `side` pixels, on white. */
export function drawEdit(ctx, image, size, edit, side) {
  const unit = side / STAGE_PX;
  const scale = baseScale(size, edit.rotation) * edit.zoom * unit;
  ctx.save();
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, side, side);
  ctx.translate(side / 2 + edit.offset.x * unit, side / 2 + edit.offset.y * unit);
  ctx.rotate((edit.rotation * Math.PI) / 180);
  // A filter costs a pass over the pixels: none when nothing changes.
  if (edit.brightness !== 100) ctx.filter = `brightness(${edit.brightness}%)`;
  ctx.drawImage(image, (-size.width * scale) / 2, (-size.height * scale) / 2, size.width * scale, size.height * scale);
  ctx.restore();
}

/** The size that fits `size` within `side` on both axes (never larger than it is). */
export function fitWithin(size, side) {
  const ratio = Math.min(1, side / size.width, side / size.height);
  return { width: Math.max(1, Math.round(size.width * ratio)), height: Math.max(1, Math.round(size.height * ratio)) };
}
