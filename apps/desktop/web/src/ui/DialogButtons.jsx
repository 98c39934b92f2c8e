// The foot of a dialog that hands something back: "Vazgeç" and the main
// button, which stays disabled while the handing back is under way so a
// double click does not send twice.
import { useEffect, useRef, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';

export function DialogButtons({ label, disabled, onConfirm, onCancel }) {
  const [busy, setBusy] = useState(false);
  const live = useRef(true);
  useEffect(() => () => (live.current = false), []);
  const confirm = async () => {
    setBusy(true);
    try {
      await onConfirm();
    } finally {
      if (live.current) setBusy(false);
    }
  };
  return (
    <div class="dialog-buttons">
      <button type="button" class="btn secondary" onClick={onCancel}>
        {tr('Vazgeç')}
      </button>
      <button type="button" class="btn primary" disabled={disabled || busy} onClick={confirm}>
        {label}
      </button>
    </div>
  );
}
