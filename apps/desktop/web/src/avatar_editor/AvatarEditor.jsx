// The avatar editor: a 320 px stage to drag, wheel-zoom, turn and brighten
// the picture on, with its sliders; a GIF is shown as it is, without them.
import { useEffect, useLayoutEffect, useMemo, useRef } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { useField } from '../store/store.js';
import { DialogButtons } from '../ui/DialogButtons.jsx';
import { DialogFrame } from '../ui/DialogFrame.jsx';
import { useFocusOnMount } from '../ui/focus_on_mount.js';
import { CLOSE, Icon } from '../ui/icons.jsx';
import { BRIGHTNESS_MAX, BRIGHTNESS_MIN, STAGE_PX, ZOOM_MAX, ZOOM_MIN, drawEdit } from './editor_geometry.js';
import { avatarEditor as editor } from './editor_store.js';

/** The picture brightened once per brightness, so a drag draws it without a filter pass. */
function brightenedCopy(image, size, brightness) {
  if (brightness === 100) return image;
  const copy = document.createElement('canvas');
  copy.width = size.width;
  copy.height = size.height;
  const ctx = copy.getContext('2d');
  ctx.filter = `brightness(${brightness}%)`;
  ctx.drawImage(image, 0, 0);
  return copy;
}

/** The stage's canvas, drawn once a frame at most, at the display's pixel ratio. */
function Stage({ image, size, edit }) {
  const canvas = useRef(null);
  const drag = useRef(null);
  const frame = useRef(0);
  const ratio = Math.max(1, window.devicePixelRatio || 1);
  const side = Math.round(STAGE_PX * ratio);
  const source = useMemo(() => brightenedCopy(image, size, edit.brightness), [image, size, edit.brightness]);

  useLayoutEffect(() => {
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      const ctx = canvas.current?.getContext('2d');
      if (ctx) drawEdit(ctx, source, size, { ...edit, brightness: 100 }, side);
    });
  }, [source, size, edit, side]);
  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  return (
    <canvas
      ref={canvas}
      class="avatar-canvas"
      width={side}
      height={side}
      style={{ width: STAGE_PX + 'px', height: STAGE_PX + 'px' }}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture?.(event.pointerId);
        drag.current = { x: event.clientX, y: event.clientY };
      }}
      onPointerMove={(event) => {
        if (!drag.current) return;
        editor.drag(event.clientX - drag.current.x, event.clientY - drag.current.y);
        drag.current = { x: event.clientX, y: event.clientY };
      }}
      onPointerUp={() => (drag.current = null)}
      onPointerCancel={() => (drag.current = null)}
      onWheel={(event) => {
        event.preventDefault();
        editor.wheel(event.deltaY);
      }}
    />
  );
}

function Controls({ edit }) {
  return (
    <div class="avatar-controls">
      <label class="slider-row">
        <span>{tr('Yakınlaştır')}</span>
        <input
          type="range"
          min={ZOOM_MIN * 100}
          max={ZOOM_MAX * 100}
          value={Math.round(edit.zoom * 100)}
          onInput={(event) => editor.setZoom(Number(event.currentTarget.value) / 100)}
        />
      </label>
      <label class="slider-row">
        <span>{tr('Parlaklık')}</span>
        <input
          type="range"
          min={BRIGHTNESS_MIN}
          max={BRIGHTNESS_MAX}
          value={edit.brightness}
          onInput={(event) => editor.setBrightness(Number(event.currentTarget.value))}
        />
      </label>
      <div class="avatar-row">
        <button type="button" class="btn secondary" onClick={() => editor.rotate()}>
          {tr('↻ Döndür')}
        </button>
        <span class="field-note">{tr('Sürükleyerek konumla, tekerlekle yakınlaştır.')}</span>
      </div>
    </div>
  );
}

function Editor() {
  const target = useField(editor, 'target');
  const loading = useField(editor, 'loading');
  const error = useField(editor, 'error');
  const gif = useField(editor, 'gif');
  const image = useField(editor, 'image');
  const size = useField(editor, 'size');
  const edit = useField(editor, 'edit');
  const busy = useField(editor, 'busy');
  const title = target.group ? tr('Grup fotoğrafı') : tr('Profil fotoğrafı');
  const stage = useRef(null);
  // The stage holds the focus first, so Enter saves rather than pressing "Vazgeç".
  useFocusOnMount(stage);
  const close = () => editor.close();
  const onKeyDown = (event) => {
    if (event.key !== 'Enter' || event.target instanceof HTMLButtonElement || busy) return;
    event.preventDefault();
    editor.save();
  };
  return (
    <DialogFrame title={title} onClose={close} bare className="avatar-editor">
      <div onKeyDown={onKeyDown}>
        <header class="dialog-head">
          <h2 class="dialog-title">{title}</h2>
          <button type="button" class="icon-btn" title={tr('Vazgeç (Esc)')} aria-label={tr('Vazgeç (Esc)')} onClick={close}>
            <Icon path={CLOSE} />
          </button>
        </header>
        <div class="dialog-body">
          <div ref={stage} tabIndex={0} class="avatar-stage" aria-label={title} style={{ width: STAGE_PX + 'px', height: STAGE_PX + 'px' }}>
            {image && <Stage image={image} size={size} edit={edit} />}
            {gif && <img class="avatar-gif" src={gif} alt="" draggable={false} />}
            {loading && <span class="spinner" />}
            {error && (
              <p class="avatar-error" role="alert">
                {error}
              </p>
            )}
          </div>
          {gif && <p class="field-note">{tr('Hareketli GIF olduğu gibi kullanılır (kırpılırsa hareketi bozulur). En fazla 4 MB.')}</p>}
          {image && <Controls edit={edit} />}
          <DialogButtons label={tr('Kaydet')} disabled={busy || !(gif || image)} onConfirm={() => editor.save()} onCancel={close} />
        </div>
      </div>
    </DialogFrame>
  );
}

export default function AvatarEditor() {
  useLayoutEffect(() => editor.follow(), []);
  const target = useField(editor, 'target');
  return target ? <Editor key={target.path} /> : null;
}
