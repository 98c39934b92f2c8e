// Stickers and shared packs inside message rows. A sticker not yet here is
// downloaded at once and shows a placeholder until its picture is loaded; a
// pack card installs the pack with one click.
import { useEffect, useState } from 'preact/hooks';
import { api, emitPageEvent, errorText } from '../api/index.js';
import { usePicture } from '../attachments/Attachment.jsx';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { libraryStore, needLibrary, showLibrary } from './library_store.js';
import { packButton, packInLibrary, readPack, stickerBox } from './row_rules.js';

const downloading = new Set();

export function StickerContent({ m }) {
  const box = stickerBox(m.file.width, m.file.height);
  const url = usePicture(m);
  useEffect(() => {
    if (m.file.local || downloading.has(m.id)) return;
    downloading.add(m.id);
    api.downloadFile(m.id).catch(() => downloading.delete(m.id));
  }, [m.id, m.file.local]);
  return (
    <div class="sticker-box" style={{ width: `${box.width}px`, height: `${box.height}px` }}>
      {url ? <img src={url} alt={tr('Çıkartma')} draggable={false} /> : <span class="sticker-placeholder" />}
    </div>
  );
}

export function PackCard({ m }) {
  const pack = readPack(m.body);
  const lib = useField(libraryStore, 'lib');
  const [adding, setAdding] = useState(false);
  const [added, setAdded] = useState(false);
  useEffect(needLibrary, []);
  const inLibrary = packInLibrary(lib, pack, m);

  const install = async () => {
    setAdding(true);
    try {
      showLibrary(await api.packInstall(m.id));
      emitPageEvent('stickers-changed');
      setAdded(true);
      mainStore.showToast(tr('"{name}" paketi eklendi', { name: pack.name }));
    } catch (error) {
      mainStore.showToast(errorText(error));
    } finally {
      setAdding(false);
    }
  };
  return (
    <div class="pack-card">
      <span class="pack-icon">🎨</span>
      <div class="pack-main">
        <bdi class="pack-name">{pack.name}</bdi>
        <span class="pack-count">{tr('Çıkartma paketi · {n} çıkartma', { n: pack.count })}</span>
      </div>
      <button type="button" class="btn small pack-add" disabled={adding} onClick={install}>
        {tr(packButton({ adding, added, fromMe: m.fromMe, inLibrary }))}
      </button>
    </div>
  );
}
