// The composer's stage: the current picture drawn at the screen's pixel
// ratio (the whole picture while cropping, with the frame over it), pens
// drawing on it, texts as movable overlays while writing; other items show
// their preview or the note that they go as plain files.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { FULL_CROP, dragCorner, moveCrop, rotatedSize } from './edit_rules.js';
import { mediaStore } from './media_store.js';
import { renderImage } from './render.js';

const MARGIN = 40;
const MAX_ENLARGE = 4;
const CORNERS = ['nw', 'ne', 'sw', 'se'];

function useSize(ref) {
  const [size, setSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const el = ref.current;
    const measure = () => setSize({ width: el.clientWidth, height: el.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return size;
}

/** A drag from a pointer press: `move(fx, fy)` with fractions of `box`'s rectangle. */
function startDrag(event, box, move) {
  event.preventDefault();
  event.stopPropagation();
  const rect = box.getBoundingClientRect();
  const at = (e) => [(e.clientX - rect.left) / rect.width, (e.clientY - rect.top) / rect.height];
  const start = at(event);
  const onMove = (e) => move(at(e), start);
  const onUp = () => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', onUp);
  };
  window.addEventListener('pointermove', onMove);
  window.addEventListener('pointerup', onUp);
}

function CropFrame({ item, aspect, box }) {
  const c = item.edits.crop ?? FULL_CROP;
  const { W, H } = rotatedSize(item.width, item.height, item.edits.rot);
  const begin = (event, corner) => {
    const from = c;
    mediaStore.saveForUndo();
    startDrag(event, box.current, ([fx, fy], [sx, sy]) => {
      const next = corner ? dragCorner(from, corner, fx, fy, aspect, W, H) : moveCrop(from, fx - sx, fy - sy);
      mediaStore.edit((e) => ({ ...e, crop: next }), false);
    });
  };
  const pct = (v) => `${v * 100}%`;
  return (
    <div class="crop-frame" style={{ left: pct(c.x), top: pct(c.y), width: pct(c.w), height: pct(c.h) }} onPointerDown={(e) => begin(e, null)}>
      {CORNERS.map((corner) => (
        <span key={corner} class={`crop-handle ${corner}`} onPointerDown={(e) => begin(e, corner)} />
      ))}
    </div>
  );
}

function TextOverlays({ item, selected, box, shownCrop }) {
  const c = shownCrop;
  return item.edits.texts.map((t) => {
    const begin = (event) => {
      mediaStore.selectText(t.id);
      mediaStore.saveForUndo();
      const from = { x: t.x, y: t.y };
      startDrag(event, box.current, ([fx, fy], [sx, sy]) => {
        const x = Math.min(1, Math.max(0, from.x + (fx - sx) * c.w));
        const y = Math.min(1, Math.max(0, from.y + (fy - sy) * c.h));
        mediaStore.changeText(t.id, { x, y }, false);
      });
    };
    const width = box.current?.clientWidth ?? 0;
    const style = {
      left: `${((t.x - c.x) / c.w) * 100}%`,
      top: `${((t.y - c.y) / c.h) * 100}%`,
      color: t.color,
      fontSize: `${(t.size / c.w) * width}px`,
      background: t.bg ? (t.color.toLowerCase() === '#ffffff' ? 'rgba(0,0,0,0.55)' : 'rgba(255,255,255,0.85)') : 'transparent',
    };
    return (
      <div key={t.id} class={t.id === selected ? 'text-overlay selected' : 'text-overlay'} style={style} onPointerDown={begin}>
        {t.text}
      </div>
    );
  });
}

function PictureStage({ item, state, stage }) {
  const canvas = useRef(null);
  const box = useRef(null);
  const cropping = state.tool === 'crop';
  const writing = state.tool === 'text';
  const shownCrop = cropping ? FULL_CROP : item.edits.crop ?? FULL_CROP;
  const { W, H } = rotatedSize(item.width, item.height, item.edits.rot);
  const fit = Math.min((stage.width - MARGIN) / (W * shownCrop.w), (stage.height - MARGIN) / (H * shownCrop.h), MAX_ENLARGE);
  const k = Math.max(0.01, fit);
  const ratio = globalThis.devicePixelRatio || 1;

  useEffect(() => {
    if (!canvas.current || stage.width <= 0) return;
    renderImage(canvas.current, item.image, item.width, item.height, item.edits, k * ratio, { withCrop: !cropping, withTexts: !writing });
    canvas.current.style.width = `${canvas.current.width / ratio}px`;
    canvas.current.style.height = `${canvas.current.height / ratio}px`;
  }, [item.image, item.edits, k, ratio, cropping, writing]);

  const onPointerDown = (event) => {
    if (state.tool === 'text') return mediaStore.selectText(null);
    if (state.tool !== 'draw') return;
    const toPicture = ([fx, fy]) => [shownCrop.x + fx * shownCrop.w, shownCrop.y + fy * shownCrop.h];
    const rect = box.current.getBoundingClientRect();
    const first = toPicture([(event.clientX - rect.left) / rect.width, (event.clientY - rect.top) / rect.height]);
    mediaStore.edit((e) => ({ ...e, strokes: [...e.strokes, { color: state.pen.color, size: state.pen.size, pts: [first] }] }));
    startDrag(event, box.current, (at) => {
      const point = toPicture(at);
      mediaStore.edit((e) => {
        const strokes = e.strokes.slice();
        const last = strokes.at(-1);
        strokes[strokes.length - 1] = { ...last, pts: [...last.pts, point] };
        return { ...e, strokes };
      }, false);
    });
  };

  return (
    <div class={`stage-picture tool-${state.tool}`} ref={box} onPointerDown={onPointerDown}>
      <canvas ref={canvas} class="stage-canvas" />
      {cropping ? <CropFrame item={item} aspect={state.aspect} box={box} /> : null}
      {writing ? <TextOverlays item={item} selected={state.textId} box={box} shownCrop={shownCrop} /> : null}
    </div>
  );
}

export function Stage({ item, state }) {
  const ref = useRef(null);
  const stage = useSize(ref);
  let content;
  if (!item || item.loading) content = <div class="spinner" aria-label={tr('Yükleniyor…')} />;
  else if (item.image) content = <PictureStage item={item} state={state} stage={stage} />;
  else if (item.kind === 'video') content = <video class="stage-media" src={item.url} controls muted />;
  else if (item.kind === 'gif') content = <img class="stage-media" src={item.url} alt={item.name} />;
  else
    content = (
      <div class="stage-file">
        <div class="stage-file-name">
          <bdi>{item.name}</bdi>
        </div>
        {item.error ? <p class="stage-note">{tr('Önizleme yok — dosya olarak gönderilecek')}</p> : null}
        {item.wasPicture ? <p class="stage-note warn">{tr('Bu görsel açılamadığı için olduğu gibi gönderilir; içindeki konum ve cihaz bilgileri (EXIF) silinmez.')}</p> : null}
      </div>
    );
  return (
    <div class="media-stage" ref={ref}>
      {content}
    </div>
  );
}
