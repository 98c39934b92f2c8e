// An attachment inside a message row: a picture with its thumbnail first, a
// local video, or a file card; the view-once chip or button. Names from
// peers are drawn inside <bdi> so their direction marks cannot reorder them.
import { useEffect, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { download, open, openOnce, pictures, saveAs, showFull } from './file_actions.js';
import { cardState, drawAs, extensionOf, percent, pictureBox, sizeText } from './file_rules.js';

const RING_R = 18;
const RING_MIN = 0.03;

/** The transfer ring: radius 18, at least 3% drawn. */
export function Ring({ share }) {
  const length = 2 * Math.PI * RING_R;
  const drawn = Math.max(RING_MIN, share ?? 0) * length;
  return (
    <svg class="att-ring" width="48" height="48" viewBox="0 0 48 48" aria-hidden="true">
      <circle cx="24" cy="24" r={RING_R} class="att-ring-track" />
      <circle cx="24" cy="24" r={RING_R} class="att-ring-done" stroke-dasharray={`${drawn} ${length}`} transform="rotate(-90 24 24)" />
    </svg>
  );
}

/** The view-once mark: a dashed circle with the digit 1. */
export const OnceMark = () => (
  <svg class="once-mark" width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
    <circle cx="8" cy="8" r="6.5" fill="none" stroke="currentColor" stroke-width="1.4" stroke-dasharray="3 2.2" />
    <path d="M6.8 6 L8.4 4.8 V11.2" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round" />
  </svg>
);

/** The picture's address once loaded (local files only), else null. */
export function usePicture(m) {
  const [url, setUrl] = useState(() => pictures.peek(m.id)?.url ?? null);
  useEffect(() => {
    if (!m.file?.local) return undefined;
    let live = true;
    pictures.get(m.id).then(
      (entry) => live && setUrl(entry.url),
      () => {}, // the thumbnail stays in place
    );
    return () => {
      live = false;
    };
  }, [m.id, m.file?.local]);
  return m.file?.local ? url : null;
}

function Picture({ m, transfer, share }) {
  const f = m.file;
  const box = pictureBox(f.width, f.height);
  const url = usePicture(m);
  return (
    <div class="att-picture" style={{ width: `${box.width}px`, height: `${box.height}px` }}>
      {f.thumb && !url ? <img class="att-thumb" src={`data:image/jpeg;base64,${f.thumb}`} alt="" draggable={false} /> : null}
      {url ? (
        <button type="button" class="att-full" onClick={() => showFull(m)} title={f.name}>
          <img src={url} alt={f.name} draggable={false} />
        </button>
      ) : null}
      {transfer ? (
        <div class="att-over">
          <Ring share={share} />
        </div>
      ) : !f.local ? (
        <button type="button" class="att-over att-download" onClick={() => download(m)} title={tr('İndir')}>
          ↓ {sizeText(f.size)}
        </button>
      ) : null}
    </div>
  );
}

/**
 * A downloaded video: a player with its controls that starts only when the
 * user plays it. Its bytes are read as the row is drawn (rows are drawn only
 * in view); bytes the judge refuses leave the file card, to open or save.
 */
function Video({ m }) {
  // The address, or false once the bytes were refused.
  const [url, setUrl] = useState(() => pictures.peek(m.id)?.url ?? null);
  useEffect(() => {
    let live = true;
    pictures.get(m.id).then(
      (entry) => live && setUrl(entry.url),
      () => live && setUrl(false),
    );
    return () => {
      live = false;
    };
  }, [m.id]);
  if (url === false) return <FileCard m={m} state="local" />;
  const poster = m.file.thumb ? `data:image/jpeg;base64,${m.file.thumb}` : undefined;
  return <video class="att-video" src={url ?? undefined} poster={poster} title={m.file.name} controls preload="metadata" />;
}

export function FileCard({ m, state, share }) {
  const f = m.file;
  const transfer = state === 'transfer';
  return (
    <div class={`file-card ${state}`}>
      <span class="file-icon">{extensionOf(f.name)}</span>
      <div class="file-main">
        <bdi class="file-name" title={f.name}>
          {f.name}
        </bdi>
        <span class="file-size">{transfer ? `${percent(share)}% · ${sizeText(f.size)}` : sizeText(f.size)}</span>
        {transfer ? (
          <div class="file-bar">
            <div style={{ width: `${percent(share)}%` }} />
          </div>
        ) : null}
      </div>
      <div class="file-actions">
        {state === 'idle' ? (
          <button type="button" class="btn small" onClick={() => download(m)}>
            {tr('İndir')}
          </button>
        ) : null}
        {state === 'local' || state === 'failed' ? (
          <>
            <button type="button" class="btn small" onClick={() => open(m)}>
              {tr('Aç')}
            </button>
            <button type="button" class="btn small" onClick={() => saveAs(m)}>
              {tr('Kaydet')}
            </button>
          </>
        ) : null}
      </div>
    </div>
  );
}

/** A plain file message's attachment. */
export function FileContent({ m }) {
  const progress = useField(mainStore, 'progress');
  const state = cardState(m, progress);
  const share = progress.get(m.id);
  const kind = drawAs(m);
  if (kind === 'picture') return <Picture m={m} transfer={state === 'transfer'} share={share} />;
  if (kind === 'video') return <Video m={m} />;
  return <FileCard m={m} state={state} share={share} />;
}

/** A view-once photo in its row: a chip for the sender and once opened, else the button. */
export function OnceContent({ m }) {
  const progress = useField(mainStore, 'progress');
  const opened = m.opened || (!m.fromMe && !m.file);
  if (m.fromMe || opened) {
    return (
      <span class="once-chip">
        <OnceMark />
        {opened ? tr('Açıldı') : tr('Tek gösterimlik fotoğraf')}
      </span>
    );
  }
  const transfer = progress.has(m.id);
  return (
    <button type="button" class="once-button" disabled={transfer} onClick={() => openOnce(m)}>
      <OnceMark />
      {transfer ? tr('Açılıyor… %{p}', { p: percent(progress.get(m.id)) }) : tr('Fotoğraf · bir kez aç')}
    </button>
  );
}
