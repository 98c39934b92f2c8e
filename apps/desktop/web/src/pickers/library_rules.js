// What the sticker and GIF panels list, from the library the back end answers
// ({packs, gifs, favorites, recents, builtin: [[key, item id]]}) and the
// built-in set: sections of cells, each cell a library item or a built-in.
import { t } from '../i18n/translate.js';
import { fold } from '../text/fold.js';

export const RECENT_MAX = 16;
export const EMPTY_LIBRARY = Object.freeze({ packs: [], gifs: [], favorites: [], recents: [], builtin: new Map() });

const list = (v) => (Array.isArray(v) ? v : []);
const text = (v) => (typeof v === 'string' ? v : '');
const size = (v) => (Number.isInteger(v) && v > 0 ? v : null);

function readItem(raw) {
  if (!raw || typeof raw.id !== 'string') return null;
  return { id: raw.id, mime: text(raw.mime), name: text(raw.name), width: size(raw.width), height: size(raw.height) };
}

const readItems = (raw) => list(raw).map(readItem).filter(Boolean);

/** The library view as the panels read it; `builtin` becomes a map from item id to key. */
export function readLibrary(raw) {
  const packs = list(raw?.packs)
    .filter((p) => typeof p?.id === 'string')
    .map((p) => ({ id: p.id, name: text(p.name), items: readItems(p.items) }));
  const ids = (v) => list(v).filter((id) => typeof id === 'string');
  const builtin = new Map();
  for (const pair of list(raw?.builtin)) {
    if (Array.isArray(pair) && typeof pair[0] === 'string' && typeof pair[1] === 'string') builtin.set(pair[1], pair[0]);
  }
  return { packs, gifs: readItems(raw?.gifs), favorites: ids(raw?.favorites), recents: ids(raw?.recents), builtin };
}

export const isGif = (item) => item.mime === 'image/gif';

/** Items by id, packs first, then the GIFs; the first of an id wins. */
export function itemsById(lib) {
  const byId = new Map();
  for (const item of [...lib.packs.flatMap((p) => p.items), ...lib.gifs]) if (!byId.has(item.id)) byId.set(item.id, item);
  return byId;
}

const itemCell = (item, pack = null) => ({ key: item.id, item, pack });
const builtinCell = (entry) => ({ key: 'noto:' + entry.cp, builtin: entry });

/** The recent built-ins (through `builtin`, at most 16), then the recent stickers that are not GIFs (at most 16). */
export function recentCells(lib, builtins) {
  const byCp = new Map(builtins.map((b) => [b.cp, b]));
  const byId = itemsById(lib);
  const fromSet = [];
  const stickers = [];
  for (const id of lib.recents) {
    const entry = byCp.get(lib.builtin.get(id));
    const item = byId.get(id);
    if (entry && fromSet.length < RECENT_MAX) fromSet.push(builtinCell(entry));
    else if (!entry && item && !isGif(item) && stickers.length < RECENT_MAX) stickers.push(itemCell(item));
  }
  return [...fromSet, ...stickers];
}

/**
 * The sticker panel's sections, in order: {key, head, cells} with a head
 * text (and its values), a pack section also {pack}, a note {key, note}.
 */
export function stickerSections(lib, builtins) {
  const byId = itemsById(lib);
  const sections = [];
  const recent = recentCells(lib, builtins);
  if (recent.length) sections.push({ key: 'recent', head: t('Son kullanılanlar'), cells: recent });
  const favorites = lib.favorites.map((id) => byId.get(id)).filter((item) => item && !isGif(item));
  if (favorites.length) sections.push({ key: 'favorites', head: t('Favoriler'), cells: favorites.map((i) => itemCell(i)) });
  for (const pack of lib.packs) {
    sections.push({ key: 'pack:' + pack.id, pack, cells: pack.items.map((item) => itemCell(item, pack)) });
    if (!pack.items.length) sections.push({ key: 'empty:' + pack.id, note: t('Boş paket. “Paket…” → Çıkartma ekle') });
  }
  if (!lib.packs.length) {
    sections.push({
      key: 'no-packs',
      note: t(
        'Henüz çıkartman yok. “Çıkartma oluştur” ile kendi fotoğraflarından (PNG, WebP, GIF, JPEG) çıkartma yapabilir, ya da sohbette gelen bir çıkartmaya sağ tıklayıp kaydedebilirsin. Arkadaşının paylaştığı paketi tek tıkla ekleyebilirsin.',
      ),
    });
  }
  if (builtins.length) sections.push({ key: 'builtin', builtinHead: true, cells: builtins.map(builtinCell) });
  return sections;
}

/** The GIF panel's sections for the search text `query` (folded matching on the names). */
export function gifSections(lib, query) {
  const wanted = fold(query.trim());
  if (wanted) {
    const hits = lib.gifs.filter((gif) => fold(gif.name).includes(wanted));
    if (!hits.length) return [{ key: 'no-hits', note: t('Eşleşen GIF yok.') }];
    return [{ key: 'hits', head: t('Sonuçlar'), cells: hits.map((i) => itemCell(i)) }];
  }
  if (!lib.gifs.length) {
    return [
      {
        key: 'no-gifs',
        note: t(
          "Henüz GIF'in yok. Bilgisayarından ekleyebilir ya da sohbette gelen bir GIF'e sağ tıklayıp “GIF'lerime kaydet” diyebilirsin.",
        ),
      },
      { key: 'privacy', note: t('Gizlilik için internetten GIF araması yok: aramaların kimseye gitmez.'), small: true },
    ];
  }
  const gifsById = new Map(lib.gifs.map((gif) => [gif.id, gif]));
  const favorites = lib.favorites.map((id) => gifsById.get(id)).filter(Boolean);
  const sections = [];
  if (favorites.length) sections.push({ key: 'favorites', head: t('Favoriler'), cells: favorites.map((i) => itemCell(i)) });
  sections.push({ key: 'mine', head: t("GIF'lerim"), cells: lib.gifs.map((i) => itemCell(i)) });
  return sections;
}
