// The composer's emoji button: it opens and closes the picker; a chosen
// emoji goes into the field at the cursor through the composer's doors.
import { useCallback, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { Picker } from './Picker.jsx';

export function EmojiButton({ doors }) {
  const [open, setOpen] = useState(false);
  const close = useCallback(() => setOpen(false), []);
  return (
    <>
      <button
        type="button"
        class={open ? 'icon-btn emoji-button open' : 'icon-btn emoji-button'}
        title={tr('Emoji')}
        aria-expanded={open}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => setOpen(!open)}
      >
        🙂
      </button>
      {open ? <Picker conv={doors.conv.userId} onPick={doors.insertText} onClose={close} /> : null}
    </>
  );
}
