// Draws an edited picture onto a canvas at a scale: white ground, the crop's
// shift, mirror and rotation about the centre, the colour adjustments, then
// the strokes and the texts. The screen and the export share it.
import { drawPlan } from './edit_rules.js';

const FONT = '"Inter Variable", "Segoe UI", sans-serif';

function drawStrokes(ctx, strokes, S, T) {
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  for (const stroke of strokes) {
    if (!stroke.pts.length) continue;
    ctx.strokeStyle = stroke.color;
    ctx.lineWidth = stroke.size * Math.min(S, T);
    ctx.beginPath();
    const [[x0, y0], ...rest] = stroke.pts;
    ctx.moveTo(x0 * S, y0 * T);
    // A single point still shows, as a dot.
    if (!rest.length) ctx.lineTo(x0 * S + 0.01, y0 * T);
    for (const [x, y] of rest) ctx.lineTo(x * S, y * T);
    ctx.stroke();
  }
}

function roundedBox(ctx, x, y, w, h, r) {
  ctx.beginPath();
  ctx.moveTo(x + r, y);
  ctx.arcTo(x + w, y, x + w, y + h, r);
  ctx.arcTo(x + w, y + h, x, y + h, r);
  ctx.arcTo(x, y + h, x, y, r);
  ctx.arcTo(x, y, x + w, y, r);
  ctx.closePath();
}

export function drawText(ctx, t, S, T) {
  const size = t.size * S;
  const lines = t.text.split('\n');
  const lineHeight = 1.2 * size;
  ctx.font = `700 ${size}px ${FONT}`;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  const cx = t.x * S;
  const top = t.y * T - (lineHeight * lines.length) / 2;
  if (t.bg) {
    const pad = 0.35 * size;
    const width = Math.max(...lines.map((l) => ctx.measureText(l).width));
    ctx.fillStyle = t.color.toLowerCase() === '#ffffff' ? 'rgba(0,0,0,0.55)' : 'rgba(255,255,255,0.85)';
    roundedBox(ctx, cx - width / 2 - pad, top - pad, width + 2 * pad, lineHeight * lines.length + 2 * pad, 0.3 * size);
    ctx.fill();
  } else {
    ctx.shadowColor = 'rgba(0,0,0,0.45)';
    ctx.shadowBlur = 0.15 * size;
  }
  ctx.fillStyle = t.color;
  lines.forEach((line, i) => ctx.fillText(line, cx, top + lineHeight * (i + 0.5)));
  ctx.shadowColor = 'transparent';
  ctx.shadowBlur = 0;
}

/**
 * Draws `image` (its natural size `width` × `height`) with edits `e` at scale
 * `k` onto `canvas`, which is resized to fit. `withCrop` false shows the
 * whole picture (while cropping); `withTexts` false leaves the texts to
 * overlays (while writing).
 */
export function renderImage(canvas, image, width, height, e, k, { withCrop = true, withTexts = true } = {}) {
  const plan = drawPlan(width, height, e, k, withCrop);
  canvas.width = plan.width;
  canvas.height = plan.height;
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, plan.width, plan.height);
  ctx.save();
  ctx.translate(plan.shiftX, plan.shiftY);
  ctx.save();
  ctx.translate(plan.S / 2, plan.T / 2);
  if (e.flip) ctx.scale(-1, 1);
  ctx.rotate((e.rot * Math.PI) / 180);
  ctx.filter = `brightness(${e.adj.b}%) contrast(${e.adj.c}%) saturate(${e.adj.s}%)`;
  const dw = width * k;
  const dh = height * k;
  ctx.drawImage(image, -dw / 2, -dh / 2, dw, dh);
  ctx.filter = 'none';
  ctx.restore();
  drawStrokes(ctx, e.strokes, plan.S, plan.T);
  if (withTexts) for (const t of e.texts) drawText(ctx, t, plan.S, plan.T);
  ctx.restore();
  return plan;
}

/** The edited picture as JPEG bytes (no metadata survives a re-encode); rejects when none comes. */
export function exportJpeg(image, width, height, e, k, quality, makeCanvas = () => document.createElement('canvas')) {
  const canvas = makeCanvas();
  renderImage(canvas, image, width, height, e, k);
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject('görsel hazırlanamadı')), 'image/jpeg', quality),
  );
}
