// The pane's drop zone: shown while files are dragged over the window, and
// the dropped files handed to the media composer. The paths come from the
// window itself (the page's own drop carries none).
import { useEffect, useState } from 'preact/hooks';
import { onDroppedFiles } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';

/** Media-composer seeds of `paths`: {path, name: the last part of the path, or "dosya"}. */
export const seedsOf = (paths) => paths.map((path) => ({ path, name: path.split(/[\\/]/).pop() || 'dosya' }));

const carriesFiles = (event) => [...(event.dataTransfer?.types ?? [])].includes('Files');

export function DropZone({ conv }) {
  const [over, setOver] = useState(false);
  useEffect(() => {
    let depth = 0;
    const enter = (event) => {
      if (!carriesFiles(event)) return;
      depth++;
      setOver(true);
    };
    const leave = (event) => {
      if (!carriesFiles(event)) return;
      depth = Math.max(0, depth - 1);
      if (!depth) setOver(false);
    };
    const dropped = () => {
      depth = 0;
      setOver(false);
    };
    window.addEventListener('dragenter', enter);
    window.addEventListener('dragleave', leave);
    window.addEventListener('drop', dropped);
    const unsubscribe = onDroppedFiles((paths) => {
      dropped();
      mainStore.openMedia(seedsOf(paths));
    });
    return () => {
      window.removeEventListener('dragenter', enter);
      window.removeEventListener('dragleave', leave);
      window.removeEventListener('drop', dropped);
      unsubscribe.then((off) => off());
    };
  }, [conv.userId]);
  if (!over) return null;
  return (
    <div class="drop-zone">
      <strong>{tr('Göndermek için bırak')}</strong>
      <span>{tr('Dosyalar uçtan uca şifrelenerek gönderilir')}</span>
    </div>
  );
}
