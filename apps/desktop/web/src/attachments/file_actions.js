// What the user does with an attachment: download, open, save as, show full
// size, and open a view-once photo once. Every failure becomes a toast.
import { api, chooseSavePath, errorText } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { createStore } from '../store/store.js';
import { ask } from '../ui/menu_store.js';
import { STILL_SIDE, firstFrame } from '../pictures/frames.js';
import { createPictureCache } from './picture_cache.js';
import { judgeMedia } from '../pictures/sniff.js';

const ignore = () => {};
const toast = (error) => mainStore.showToast(errorText(error));

// Videos and voice messages are held here too, so the 40 entries also get a byte bound.
const PICTURE_CACHE_BYTES = 256 * 1024 * 1024;
export const pictures = createPictureCache({ fetch: (id) => api.fileData(id), maxBytes: PICTURE_CACHE_BYTES });

/** The message shown full size, and the opened view-once photo or video ({url, video}). */
export const viewerStore = createStore({ viewer: null, once: null });

const startTransfer = (id) => mainStore.onProgress({ id, done: 0, total: 0 });
const endTransfer = (id) => mainStore.onProgress({ id, done: 1, total: 1 });

export async function download(m) {
  startTransfer(m.id);
  try {
    await api.downloadFile(m.id);
  } catch (error) {
    endTransfer(m.id);
    toast(error);
  }
}

/** Opens a local file with its program; one not yet here is downloaded. */
export function open(m) {
  if (!m.file?.local) return download(m);
  return api.openFile(m.id).catch(toast);
}

export async function saveAs(m) {
  let path;
  try {
    path = await chooseSavePath({ title: tr('Farklı kaydet'), name: m.file.name });
  } catch (error) {
    toast(error);
    return;
  }
  if (!path) return;
  try {
    await api.saveFile(m.id, path);
    mainStore.showToast(tr('Kaydedildi'));
  } catch (error) {
    toast(error);
  }
}

export async function showFull(m) {
  try {
    await pictures.get(m.id);
  } catch (error) {
    toast(error);
    return;
  }
  viewerStore.set({ viewer: m });
}

export const closeViewer = () => viewerStore.set({ viewer: null });

let warned = false;

/**
 * Protection is switched on first: where the window cannot be kept out of
 * screen capture the photo cannot be opened here at all, and the question
 * says so instead. Every way out switches it off again.
 */
export async function openOnce(m) {
  const title = tr('Tek gösterimlik fotoğraf');
  try {
    await api.setCaptureProtection(true);
  } catch {
    await ask(
      title,
      tr('Bu bilgisayarda tek gösterimlik fotoğraflar açılamaz: bu masaüstü, açıkken pencereyi ekran görüntüsünden ve ekran kaydından koruyamıyor.'),
      [],
    );
    return;
  }
  const off = () => api.setCaptureProtection(false).catch(ignore);
  if (!warned) {
    const yes = await ask(
      title,
      tr('Yalnızca bir kez açabilirsin. Kapatınca bu cihazdan silinir. Açıkken ekran görüntüsü ve ekran kaydı engellenir (telefonla ekranın fotoğrafının çekilmesi engellenemez).'),
      [{ label: tr('Aç'), value: true, primary: true }],
    );
    if (!yes) {
      off();
      return;
    }
    warned = true;
  }
  startTransfer(m.id);
  let bytes;
  try {
    bytes = await api.openOnce(m.id);
  } catch (error) {
    off();
    toast(error);
    return;
  } finally {
    endTransfer(m.id);
  }
  const judged = judgeMedia(bytes);
  if (judged.refused) {
    off();
    mainStore.showToast(judged.refused === 'kind' ? tr('bu dosya gösterilemiyor') : tr('görsel çok büyük'));
    return;
  }
  const video = judged.type.startsWith('video/');
  let blob = new Blob([bytes], { type: judged.type });
  try {
    if (judged.verdict === 'still') blob = await firstFrame(blob, judged.size, STILL_SIDE);
  } catch {
    off();
    mainStore.showToast(tr('görsel çok büyük'));
    return;
  }
  viewerStore.set({ once: { url: URL.createObjectURL(blob), video } });
}

export function closeOnce() {
  const { once } = viewerStore.get();
  if (!once) return;
  URL.revokeObjectURL(once.url);
  viewerStore.set({ once: null });
  api.setCaptureProtection(false).catch(ignore);
}

/** For tests: the warning is asked again. */
export function resetOnceWarning() {
  warned = false;
}
