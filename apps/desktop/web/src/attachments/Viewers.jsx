// The full-size picture viewer and the view-once viewer, over the whole
// window. The view-once content hides while the window has no focus.
import { useEffect, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { useField } from '../store/store.js';
import { useEscape } from '../ui/escape.js';
import { closeOnce, closeViewer, pictures, saveAs, viewerStore } from './file_actions.js';

function PictureViewer({ m }) {
  useEscape('frame', closeViewer);
  const url = pictures.peek(m.id)?.url;
  return (
    <div class="viewer" role="dialog" aria-modal="true" aria-label={m.file.name} onMouseDown={(e) => e.target === e.currentTarget && closeViewer()}>
      <header class="viewer-bar">
        <bdi class="viewer-name">{m.file.name}</bdi>
        <button type="button" class="btn secondary" onClick={() => saveAs(m)}>
          {tr('Kaydet')}
        </button>
        <button type="button" class="btn secondary" onClick={closeViewer}>
          {tr('Kapat (Esc)')}
        </button>
      </header>
      <div class="viewer-stage" onMouseDown={(e) => e.target === e.currentTarget && closeViewer()}>
        {url ? <img class="viewer-picture" src={url} alt={m.file.name} draggable={false} /> : null}
      </div>
    </div>
  );
}

function useWindowFocus() {
  const [focused, setFocused] = useState(() => document.hasFocus());
  useEffect(() => {
    const on = () => setFocused(true);
    const off = () => setFocused(false);
    window.addEventListener('focus', on);
    window.addEventListener('blur', off);
    return () => {
      window.removeEventListener('focus', on);
      window.removeEventListener('blur', off);
    };
  }, []);
  return focused;
}

function OnceViewer({ once }) {
  useEscape('frame', closeOnce);
  const focused = useWindowFocus();
  return (
    <div class="viewer once-viewer" role="dialog" aria-modal="true" onContextMenu={(e) => e.preventDefault()}>
      <header class="viewer-bar">
        <span class="viewer-name">{tr('Tek gösterimlik · kapatınca silinir')}</span>
        <button type="button" class="btn secondary" onClick={closeOnce}>
          {tr('Kapat (Esc)')}
        </button>
      </header>
      <div class="viewer-stage">
        {focused ? null : <p class="once-hidden">{tr('Pencere arka planda — içerik gizlendi')}</p>}
        <div class="once-content" style={{ visibility: focused ? 'visible' : 'hidden' }}>
          {once.video ? (
            <video
              class="viewer-picture"
              src={once.url}
              autoplay
              controls
              controlsList="nodownload"
              disablePictureInPicture
              onEnded={closeOnce}
            />
          ) : (
            <img class="viewer-picture" src={once.url} alt="" draggable={false} onDragStart={(e) => e.preventDefault()} />
          )}
        </div>
      </div>
    </div>
  );
}

export function Viewers() {
  const viewer = useField(viewerStore, 'viewer');
  const once = useField(viewerStore, 'once');
  if (once) return <OnceViewer once={once} />;
  return viewer ? <PictureViewer m={viewer} /> : null;
}
