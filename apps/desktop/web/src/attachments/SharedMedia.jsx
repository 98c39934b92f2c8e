// The shared-media panel of a conversation's information: tabs of its
// pictures and videos, files and links, each with "show in chat". Not shown
// at all when all three are empty. Tiles are windowed and fetch pictures
// only while in view.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { api, errorText } from '../api/index.js';
import { t, tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { download, open, pictures, showFull } from './file_actions.js';
import { drawableJpeg } from '../pictures/frames.js';
import { extensionOf, isPictureType, isVideoType, sizeText } from './file_rules.js';
import { SHARED_FETCH, hostOf, isEmpty, sharedLists, shortDate, shownAddress } from './shared_media.js';

const TILE_PX = 96;
const ROW_PX = 56;
const OVERSCAN_ROWS = 2;

/** Closes the dialog, opens the chat and jumps to the message. */
export async function showInChat(m) {
  mainStore.setModal(null);
  if (mainStore.get().active !== m.conv) await mainStore.open(m.conv);
  await mainStore.jumpTo(m.conv, m.id);
}

// The range of items that a list of rows `rowPx` high, `perRow` items each,
// shows now: measured before the first paint, and drawn again only when a
// scroll moves it.
function useWindow(count, rowPx, perRow) {
  const box = useRef(null);
  const [range, setRange] = useState({ from: 0, to: Math.min(count, perRow * 8) });
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return undefined;
    const measure = () => {
      const first = Math.max(0, Math.floor(el.scrollTop / rowPx) - OVERSCAN_ROWS);
      const rows = Math.ceil((el.clientHeight || rowPx * 6) / rowPx) + 2 * OVERSCAN_ROWS;
      const from = first * perRow;
      const to = Math.min(count, (first + rows) * perRow);
      setRange((r) => (r.from === from && r.to === to ? r : { from, to }));
    };
    measure();
    el.addEventListener('scroll', measure, { passive: true });
    return () => el.removeEventListener('scroll', measure);
  }, [count, rowPx, perRow]);
  return { box, range, height: Math.ceil(count / perRow) * rowPx };
}

function Tile({ m }) {
  const f = m.file;
  const video = isVideoType(f.mime);
  const [url, setUrl] = useState(() => pictures.peek(m.id)?.url ?? null);
  // Asked for as the tile is drawn, not a frame later.
  useLayoutEffect(() => {
    if (f.thumb || !f.local || !isPictureType(f.mime) || url) return undefined;
    let live = true;
    pictures.get(m.id).then((e) => live && setUrl(e.url), () => {});
    return () => {
      live = false;
    };
  }, [m.id]);
  const src = f.thumb ? `data:image/jpeg;base64,${f.thumb}` : url;
  const click = () => (!f.local ? download(m) : video ? open(m) : showFull(m));
  return (
    <button
      type="button"
      class="media-tile"
      title={`${f.name} · ${shortDate(m.ts)} · ${tr('Sağ tık: sohbette göster')}`}
      onClick={click}
      onContextMenu={(e) => {
        e.preventDefault();
        showInChat(m);
      }}
    >
      {src ? <img src={src} alt="" decoding="async" draggable={false} /> : null}
      {video ? <span class="tile-mark play">▶</span> : null}
      {!f.local ? (
        <span class="tile-mark down" title={tr('Henüz indirilmedi')}>
          ↓
        </span>
      ) : null}
    </button>
  );
}

function MediaGrid({ items }) {
  const perRow = 4;
  const { box, range, height } = useWindow(items.length, TILE_PX, perRow);
  return (
    <div class="media-grid" ref={box}>
      <div class="media-grid-inner" style={{ height: `${height}px` }}>
        {items.slice(range.from, range.to).map((m, i) => {
          const at = range.from + i;
          return (
            <div key={m.id} class="media-cell" style={{ top: `${Math.floor(at / perRow) * TILE_PX}px`, left: `${(at % perRow) * 25}%` }}>
              <Tile m={m} />
            </div>
          );
        })}
      </div>
    </div>
  );
}

function FileRow({ m }) {
  const f = m.file;
  return (
    <div class="shared-row">
      <button type="button" class="shared-main" title={f.local ? tr('Aç') : tr('İndir')} onClick={() => open(m)}>
        <span class="file-icon">{extensionOf(f.name)}</span>
        <span class="shared-text">
          <bdi class="shared-title">{f.name}</bdi>
          <span class="shared-sub">
            {sizeText(f.size)} · {shortDate(m.ts)}
            {f.local ? '' : ` · ${tr('Henüz indirilmedi')}`}
          </span>
        </span>
      </button>
      <ShowInChat m={m} />
    </div>
  );
}

const ShowInChat = ({ m }) => (
  <button type="button" class="btn small" onClick={() => showInChat(m)}>
    {tr('Sohbette göster')}
  </button>
);

function LinkRow({ item }) {
  const { m, url } = item;
  const preview = m.x?.preview?.url === url ? m.x.preview : null;
  const image = drawableJpeg(preview?.image);
  const host = hostOf(url);
  const openLink = () => api.openLink(url).catch((error) => mainStore.showToast(errorText(error)));
  return (
    <div class="shared-row">
      <button type="button" class="shared-main" onClick={openLink}>
        {image ? (
          <img class="link-thumb" src={image} alt="" />
        ) : (
          <span class="link-letter">{host.charAt(0).toUpperCase()}</span>
        )}
        <span class="shared-text">
          <bdi class="shared-title">{preview?.title || host}</bdi>
          <span class="shared-sub">
            {shownAddress(url)} · {shortDate(m.ts)}
          </span>
        </span>
      </button>
      <ShowInChat m={m} />
    </div>
  );
}

function RowList({ items, row }) {
  const { box, range, height } = useWindow(items.length, ROW_PX, 1);
  return (
    <div class="shared-list" ref={box}>
      <div class="media-grid-inner" style={{ height: `${height}px` }}>
        {items.slice(range.from, range.to).map((item, i) => (
          <div key={i + range.from} class="shared-cell" style={{ top: `${(range.from + i) * ROW_PX}px` }}>
            {row(item)}
          </div>
        ))}
      </div>
    </div>
  );
}

const TABS = [
  { key: 'media', label: t('Medya'), empty: t('Henüz fotoğraf ya da video paylaşılmadı') },
  { key: 'files', label: t('Dosyalar'), empty: t('Henüz dosya paylaşılmadı') },
  { key: 'links', label: t('Bağlantılar'), empty: t('Henüz bağlantı paylaşılmadı') },
];

/** `empty`: what stands in its place when nothing was shared (default: nothing). */
export function SharedMedia({ conv, empty = null }) {
  const [messages, setMessages] = useState(null);
  const [tab, setTab] = useState('media');
  useEffect(() => {
    let live = true;
    api.messages(conv, null, SHARED_FETCH, null).then(
      (list) => live && setMessages(Array.isArray(list) ? list : []),
      () => live && setMessages([]),
    );
    return () => {
      live = false;
    };
  }, [conv]);
  const lists = useMemo(() => (messages ? sharedLists(messages) : null), [messages]);
  if (!lists) return <div class="spinner" aria-label={tr('Yükleniyor…')} />;
  if (isEmpty(lists)) return empty;
  const shown = TABS.find((entry) => entry.key === tab);
  const items = lists[tab];
  return (
    <section class="shared-media">
      <div class="shared-tabs" role="tablist">
        {TABS.map((entry) => (
          <button key={entry.key} type="button" role="tab" aria-selected={entry.key === tab} class={entry.key === tab ? 'chip on' : 'chip'} onClick={() => setTab(entry.key)}>
            {tr(entry.label)} <span class="count">{lists[entry.key].length}</span>
          </button>
        ))}
      </div>
      {!items.length ? (
        <p class="shared-empty">{tr(shown.empty)}</p>
      ) : tab === 'media' ? (
        <MediaGrid items={items} />
      ) : tab === 'files' ? (
        <RowList items={items} row={(m) => <FileRow m={m} />} />
      ) : (
        <RowList items={items} row={(item) => <LinkRow item={item} />} />
      )}
    </section>
  );
}
