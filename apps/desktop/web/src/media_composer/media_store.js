// The media composer's state: the items with their edits and undo history,
// the tool in use and the batch's switches, and sending the items one by one.
// Components draw it and call its operations; nothing here draws.
import { api, errorText } from '../api/index.js';
import { mainStore } from '../store/main_store.js';
import { createStore } from '../store/store.js';
import {
  MAX_CAPTION,
  MAX_HISTORY,
  MAX_ITEMS,
  FULL_CROP,
  JPEG_QUALITY,
  baseEdits,
  exportScale,
  isUndrawnPhoto,
  jpegName,
  kindOf,
  onceAllowed,
  ratioCrop,
  rotatedSize,
  settledCrop,
} from './edit_rules.js';
import { loadPreview } from './picture_load.js';
import { exportJpeg } from './render.js';

export const PEN_COLORS = ['#ffffff', '#111111', '#ef4444', '#f59e0b', '#22c55e', '#3b82f6', '#a855f7', '#ec4899'];
export const PEN_SIZES = [
  { label: 'İnce', size: 0.006 },
  { label: 'Orta', size: 0.012 },
  { label: 'Kalın', size: 0.024 },
];
export const CROP_RATIOS = [
  { label: 'Serbest', ratio: null },
  { label: 'Kare', ratio: 1 },
  { label: '4:3', ratio: 4 / 3 },
  { label: '3:4', ratio: 3 / 4 },
  { label: '16:9', ratio: 16 / 9 },
  { label: '9:16', ratio: 9 / 16 },
];

const initial = () => ({
  conv: null,
  items: [],
  index: 0,
  tool: 'none',
  once: false,
  hd: false,
  pen: { color: '#ef4444', size: 0.012 },
  textId: null,
  aspect: null,
  sending: false,
});

const randomId = (n = 8) => Array.from(crypto.getRandomValues(new Uint8Array(n)), (b) => (b % 36).toString(36)).join('');
const lastPart = (path) => path.split(/[\\/]/).filter(Boolean).pop() || 'dosya';

/**
 * `deps`: {api, urls, read(path) (a file's bytes), load (see picture_load),
 * exportItem(item, hd) -> Blob, onMessage, toast, close}.
 */
export function createMediaStore(deps) {
  const store = createStore(initial());
  const { get, set } = store;

  const current = () => get().items[get().index] ?? null;
  const patchItem = (id, patch) =>
    set((s) => ({ items: s.items.map((item) => (item.id === id ? { ...item, ...(typeof patch === 'function' ? patch(item) : patch) } : item)) }));

  async function fill(item, seed) {
    try {
      const loaded = await deps.load(item.kind, seed);
      if (!get().items.some((i) => i.id === item.id)) return loaded.url && deps.urls.revokeObjectURL(loaded.url);
      patchItem(item.id, { ...loaded, bytes: item.path ? null : loaded.bytes, loading: false });
    } catch (error) {
      patchItem(item.id, { kind: 'file', loading: false, error: errorText(error), wasPicture: item.kind === 'image' });
    }
  }

  const ops = {
    ...store,

    /** Opens on `media` ({conv, seeds, once}) from the main store. */
    open(media) {
      ops.release();
      set({ ...initial(), conv: media.conv, once: !!media.once });
      ops.add(media.seeds);
    },

    /** Appends at most the first 30 of `seeds` ({name, path} or {name, bytes}). */
    add(seeds) {
      const items = seeds.slice(0, MAX_ITEMS).map((seed) => {
        const name = seed.name || (seed.path ? lastPart(seed.path) : 'dosya');
        const kind = kindOf(name);
        return {
          id: randomId(),
          kind,
          name,
          path: seed.path ?? null,
          bytes: seed.bytes ?? null,
          url: null,
          image: null,
          edits: baseEdits(),
          history: [],
          caption: '',
          error: null,
          loading: kind !== 'file',
          wasPicture: isUndrawnPhoto(name),
        };
      });
      set((s) => ({ items: [...s.items, ...items] }));
      items.forEach((item, i) => item.kind !== 'file' && fill(item, seeds[i]));
    },

    select(index) {
      ops.setTool('none');
      set({ index, textId: null });
    },

    /** Changes the current item's edits by `fn`; `save` keeps the edits before for undo. */
    edit(fn, save = true) {
      const item = current();
      if (!item?.image) return;
      patchItem(item.id, (it) => ({
        edits: fn(it.edits),
        history: save ? [...it.history, it.edits].slice(-MAX_HISTORY) : it.history,
      }));
    },

    /** Saves the current edits once, at the start of a drag. */
    saveForUndo() {
      const item = current();
      if (item) patchItem(item.id, (it) => ({ history: [...it.history, it.edits].slice(-MAX_HISTORY) }));
    },

    undo() {
      const item = current();
      if (!item?.history.length) return;
      patchItem(item.id, (it) => ({ edits: it.history.at(-1), history: it.history.slice(0, -1) }));
    },

    setTool(tool) {
      const s = get();
      const item = current();
      if (s.tool === tool) return;
      if (s.tool === 'crop' && item?.image) ops.edit((e) => ({ ...e, crop: settledCrop(e.crop) }), false);
      if (tool === 'crop' && item?.image && !item.edits.crop) ops.edit((e) => ({ ...e, crop: { ...FULL_CROP } }));
      set({ tool, textId: tool === 'text' ? s.textId : null });
      if (tool === 'text' && item?.image && !current().edits.texts.length) ops.addText();
    },

    setAspect(ratio) {
      const item = current();
      set({ aspect: ratio });
      if (!item?.image) return;
      const { W, H } = rotatedSize(item.width, item.height, item.edits.rot);
      ops.edit((e) => ({ ...e, crop: ratioCrop(W, H, ratio) }));
    },

    /** "Yazı" at the centre of the crop (or picture), white, 0.07 of the crop's width. */
    addText(text = 'Yazı') {
      const item = current();
      if (!item?.image) return;
      const c = item.edits.crop ?? FULL_CROP;
      const t = { id: randomId(), text, x: c.x + c.w / 2, y: c.y + c.h / 2, color: '#ffffff', size: 0.07 * c.w, bg: false };
      ops.edit((e) => ({ ...e, texts: [...e.texts, t] }));
      set({ textId: t.id });
    },

    changeText(id, patch, save = true) {
      ops.edit((e) => ({ ...e, texts: e.texts.map((t) => (t.id === id ? { ...t, ...patch } : t)) }), save);
    },

    removeText(id) {
      ops.edit((e) => ({ ...e, texts: e.texts.filter((t) => t.id !== id) }));
      set({ textId: null });
    },

    setCaption(caption) {
      const item = current();
      if (item) patchItem(item.id, { caption: caption.slice(0, MAX_CAPTION) });
    },

    toggleOnce() {
      if (get().once || onceAllowed(get().items)) set((s) => ({ once: !s.once }));
    },
    toggleHd: () => set((s) => ({ hd: !s.hd })),
    setPen: (pen) => set((s) => ({ pen: { ...s.pen, ...pen } })),
    selectText: (textId) => set({ textId }),

    /** Takes item `i` out; the last one out closes the composer. */
    remove(i) {
      const s = get();
      const gone = s.items[i];
      if (!gone) return;
      if (gone.url) deps.urls.revokeObjectURL(gone.url);
      const items = s.items.filter((_, j) => j !== i);
      if (!items.length) return ops.close();
      set({ items, index: i <= s.index ? Math.max(0, s.index - 1) : s.index, tool: 'none', textId: null });
    },

    /** Sends every item in order; on a failure the sent ones leave and the composer stays. */
    async send() {
      const s = get();
      if (s.sending || !s.items.length) return;
      if (s.tool !== 'none') ops.setTool('none');
      set({ sending: true });
      const ch = mainStore.channelOf(s.conv);
      let sent = 0;
      try {
        for (const item of get().items) {
          await sendItem(item, { conv: s.conv, ch, once: s.once && item.kind !== 'file', hd: get().hd });
          sent++;
        }
      } catch (error) {
        const left = get().items.slice(sent);
        get().items.slice(0, sent).forEach((item) => item.url && deps.urls.revokeObjectURL(item.url));
        set({ items: left, index: 0, sending: false });
        deps.toast(errorText(error));
        return;
      }
      set({ sending: false });
      ops.close();
    },

    /** Lets go of every preview address. */
    release() {
      for (const item of get().items) if (item.url) deps.urls.revokeObjectURL(item.url);
    },

    close() {
      ops.release();
      set(initial());
      deps.close();
    },
  };

  async function sendItem(item, { conv, ch, once, hd }) {
    const caption = item.caption.trim() || null;
    const headers = {
      ...(caption ? { 'x-caption': encodeURIComponent(caption) } : {}),
      ...(once ? { 'x-once': '1' } : {}),
      ...(ch ? { 'x-ch': ch } : {}),
    };
    if (item.image) {
      const blob = await deps.exportItem(item, hd);
      deps.onMessage(await deps.api.sendFileBytes(conv, jpegName(item.name), blob, headers));
    } else if (item.path) {
      const views = await deps.api.sendFiles(conv, [item.path], once, caption, ch);
      views.forEach(deps.onMessage);
    } else {
      deps.onMessage(await deps.api.sendFileBytes(conv, item.name, item.bytes, headers));
    }
  }

  return ops;
}

/** The edited picture as the JPEG that is sent. */
export function exportItem(item, hd) {
  const k = exportScale(item.width, item.height, item.edits, hd);
  return exportJpeg(item.image, item.width, item.height, item.edits, k, hd ? JPEG_QUALITY.hd : JPEG_QUALITY.normal);
}

export const mediaStore = createMediaStore({
  api,
  urls: globalThis.URL,
  load: (kind, seed) => loadPreview(kind, seed, { read: (path) => api.readLocalFile(path) }),
  exportItem,
  onMessage: (view) => mainStore.onMessage(view),
  toast: (text) => mainStore.showToast(text),
  close: () => mainStore.closeMedia(),
});
