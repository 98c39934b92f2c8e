// Stickers and GIFs the user adds from files: the file dialog, then each
// chosen file in turn. A GIF goes as it is; any other picture is decoded,
// fitted into 512 × 512 px (never enlarged) and encoded as PNG, but only once
// its header names at most 40 megapixels: a small file must not unpack into
// a picture that fills the memory. A file that fails shows its error and the
// next is tried.
import { api, chooseFiles, errorText } from '../api/index.js';
import { judgeMedia } from '../pictures/sniff.js';
import { t, tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { showLibrary } from './library_store.js';

export const STICKER_SIDE = 512;
export const NOT_CONVERTED = 'dönüştürülemedi';
export const TOO_MANY_PIXELS = 'görsel çok büyük';
export const DEFAULT_NAME = 'cikartma.png';

const GIF_FILTERS = [{ name: 'GIF', extensions: ['gif'] }];
const PICTURE_FILTERS = [{ name: t('Görseller'), extensions: ['png', 'webp', 'gif', 'jpg', 'jpeg'] }];

/** The size a width × height picture takes inside side × side: never larger, each side at least 1 px. */
export function fitWithin(width, height, side = STICKER_SIDE) {
  const ratio = Math.min(1, side / width, side / height);
  return { width: Math.max(1, Math.round(width * ratio)), height: Math.max(1, Math.round(height * ratio)) };
}

/** The last part of a path, or the default name. */
export function fileNameOf(path) {
  const name = String(path ?? '').split(/[\\/]/).pop();
  return name || DEFAULT_NAME;
}

const withPng = (name) => name.replace(/\.[^.]*$/, '') + '.png';

async function drawAsPng(blob) {
  const bitmap = await createImageBitmap(blob);
  const fitted = fitWithin(bitmap.width, bitmap.height);
  const canvas = new OffscreenCanvas(fitted.width, fitted.height);
  const context = canvas.getContext('2d');
  context.imageSmoothingQuality = 'high';
  context.drawImage(bitmap, 0, 0, fitted.width, fitted.height);
  bitmap.close();
  const png = await canvas.convertToBlob({ type: 'image/png' });
  return new Uint8Array(await png.arrayBuffer());
}

/**
 * A picture's bytes as a PNG sticker. `draw(blob)` decodes and
 * encodes (the browser's canvas by default); it is never reached for a
 * picture whose header is unreadable or past 40 megapixels.
 */
export async function toStickerPng(bytes, draw = drawAsPng) {
  const judged = judgeMedia(bytes);
  if (judged.refused === 'size') throw TOO_MANY_PIXELS;
  if (judged.refused || !judged.type.startsWith('image/')) throw NOT_CONVERTED;
  try {
    return await draw(new Blob([bytes], { type: judged.type }));
  } catch {
    throw NOT_CONVERTED;
  }
}

const isGifFile = (name, bytes) => /\.gif$/i.test(name) || judgeMedia(bytes).type === 'image/gif';

/** One file as the name and bytes `sticker_add` takes. */
export async function stickerFile(path, draw) {
  const bytes = await api.readLocalFile(path);
  const name = fileNameOf(path);
  if (isGifFile(name, bytes)) {
    if (judgeMedia(bytes).refused === 'size') throw TOO_MANY_PIXELS;
    return { name, bytes };
  }
  return { name: withPng(name), bytes: await toStickerPng(bytes, draw) };
}

/**
 * Asks for files and adds each where `target` says ("fav", "gifs", "pack:" and
 * an id, "new:" and a name); after the first file of a new pack, the rest go
 * into that pack. The library of the last success is shown.
 */
export async function addPictures(target, draw) {
  const gifs = target === 'gifs';
  let paths;
  try {
    paths = await chooseFiles(
      gifs
        ? { title: tr('GIF seç'), filters: GIF_FILTERS }
        : { title: tr('Çıkartma yapılacak görselleri seç'), filters: PICTURE_FILTERS.map((f) => ({ ...f, name: tr(f.name) })) },
    );
  } catch (error) {
    mainStore.showToast(errorText(error));
    return;
  }
  let where = target;
  let last = null;
  for (const path of paths) {
    try {
      const file = await stickerFile(path, draw);
      last = await api.stickerAdd(where, file.name, file.bytes);
      if (where.startsWith('new:') && last?.packs?.length) where = 'pack:' + last.packs[last.packs.length - 1].id;
    } catch (error) {
      mainStore.showToast(errorText(error));
    }
  }
  if (last) showLibrary(last);
}
