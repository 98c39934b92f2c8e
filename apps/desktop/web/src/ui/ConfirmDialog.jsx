// The shared yes-or-no question: the given buttons, then always "İptal".
// Escape, "İptal" or a press on the overlay answer null.
import { useRef } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { useField } from '../store/store.js';
import { useDialogFocus } from './dialog_focus.js';
import { useEscape } from './escape.js';
import { menuStore } from './menu_store.js';

const buttonClass = (button) => (button.danger ? 'btn danger' : button.primary ? 'btn primary' : 'btn secondary');

function Question({ confirm }) {
  const box = useRef(null);
  const first = useRef(null);
  const cancel = () => confirm.resolve(null);
  useEscape('confirm', cancel);
  useDialogFocus(box, first);

  return (
    <div
      ref={box}
      class="overlay confirm-overlay"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) cancel();
      }}
    >
      <div class="dialog confirm" role="alertdialog" aria-modal="true" aria-label={confirm.title}>
        <h2 class="dialog-title">{confirm.title}</h2>
        {confirm.text ? <p class="confirm-text">{confirm.text}</p> : null}
        <div class="confirm-buttons">
          {confirm.buttons.map((button, i) => (
            <button
              key={i}
              ref={i === 0 ? first : undefined}
              type="button"
              class={buttonClass(button)}
              onClick={() => confirm.resolve(button.value)}
            >
              {button.label}
            </button>
          ))}
          <button type="button" class="btn secondary" onClick={cancel}>
            {tr('İptal')}
          </button>
        </div>
      </div>
    </div>
  );
}

export function ConfirmDialog() {
  const confirm = useField(menuStore, 'confirm');
  // A new question is a new dialog: it takes the focus again.
  return confirm ? <Question key={confirm.id} confirm={confirm} /> : null;
}
