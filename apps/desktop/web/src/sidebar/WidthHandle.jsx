// The handle on the sidebar's edge.
import { updateLook } from '../appearance/look.js';
import { tr } from '../i18n/translate.js';
import { settingsStore } from '../store/settings_store.js';
import { dragWidth, WIDTH_DEFAULT } from './width.js';

export function WidthHandle({ sidebar }) {
  const onPointerDown = (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const handle = event.currentTarget;
    const left = sidebar.current?.getBoundingClientRect().left ?? 0;
    const root = document.documentElement;
    let width = null;
    handle.setPointerCapture?.(event.pointerId);
    const move = (e) => {
      width = dragWidth(e.clientX - left, window.innerWidth);
      root.style.setProperty('--sidebar-w', width + 'px');
    };
    const up = () => {
      handle.removeEventListener('pointermove', move);
      handle.removeEventListener('pointerup', up);
      handle.removeEventListener('pointercancel', up);
      if (width !== null) updateLook(settingsStore, { sidebarW: width });
    };
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', up);
    handle.addEventListener('pointercancel', up);
  };
  return (
    <div
      class="width-handle"
      title={tr('Sürükle: listeyi genişlet / daralt · çift tık: varsayılan')}
      onPointerDown={onPointerDown}
      onDblClick={() => updateLook(settingsStore, { sidebarW: WIDTH_DEFAULT })}
    />
  );
}
