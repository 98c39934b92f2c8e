// The frame every dialog shares: a darkened overlay, a header with the title
// and a close button. Escape, the button or a press on the overlay close it.
// It takes the focus, keeps Tab inside and gives the focus back on closing.
import { useRef } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { useDialogFocus } from './dialog_focus.js';
import { useEscape } from './escape.js';
import { CLOSE, Icon } from './icons.jsx';

export function DialogFrame({ title, onClose, children, wide = false, bare = false, className = '' }) {
  const box = useRef(null);
  useEscape('frame', onClose);
  useDialogFocus(box);
  return (
    <div
      ref={box}
      class="overlay"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div class={['dialog', wide && 'wide', className].filter(Boolean).join(' ')} role="dialog" aria-modal="true" aria-label={title}>
        {bare ? (
          children
        ) : (
          <>
            <header class="dialog-head">
              <h2 class="dialog-title">{title}</h2>
              <button type="button" class="icon-btn" title={tr('Kapat (Esc)')} onClick={onClose}>
                <Icon path={CLOSE} />
              </button>
            </header>
            <div class="dialog-body">{children}</div>
          </>
        )}
      </div>
    </div>
  );
}
