// The floating picker above the composer. In a conversation it offers three
// modes (kept under "ifade_sekme"), elsewhere only the emoji. A press outside
// it (other than on its button, a menu or a question it opened) or Escape
// closes it.
import { useEffect, useRef, useState } from 'preact/hooks';
import { t, tr } from '../i18n/translate.js';
import { useEscape } from '../ui/escape.js';
import { EmojiPanel } from './EmojiPanel.jsx';
import { GifPanel } from './GifPanel.jsx';
import { readMode, writeMode } from './picker_mode.js';
import { StickerPanel } from './StickerPanel.jsx';

const MODE_LABELS = [
  ['emoji', t('Emoji')],
  ['sticker', t('Çıkartma')],
  ['gif', t('GIF')],
];
// What the picker opened over it: presses there are not outside.
const ITS_OWN = '.emoji-button, .popup-menu, .overlay';

/** `conv`: the conversation's id, or null; `onPick(emoji)`; `onClose()`. */
export function Picker({ conv, onPick, onClose }) {
  const box = useRef(null);
  const [mode, setMode] = useState(() => (conv ? readMode() : 'emoji'));
  useEscape('menu', onClose);
  useEffect(() => {
    const press = (event) => {
      if (box.current?.contains(event.target) || event.target.closest?.(ITS_OWN)) return;
      onClose();
    };
    document.addEventListener('mousedown', press, true);
    return () => document.removeEventListener('mousedown', press, true);
  }, [onClose]);

  const choose = (next) => {
    writeMode(next);
    setMode(next);
  };
  return (
    <div ref={box} class="picker" role="dialog" aria-label={tr('Emoji, çıkartma, GIF')}>
      {conv ? (
        <div class="picker-modes" role="tablist">
          {MODE_LABELS.map(([id, label]) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={mode === id}
              class={mode === id ? 'picker-mode selected' : 'picker-mode'}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => choose(id)}
            >
              {tr(label)}
            </button>
          ))}
        </div>
      ) : null}
      {mode === 'emoji' || !conv ? <EmojiPanel onPick={onPick} /> : null}
      {mode === 'sticker' && conv ? <StickerPanel conv={conv} onSent={onClose} /> : null}
      {mode === 'gif' && conv ? <GifPanel conv={conv} onSent={onClose} /> : null}
    </div>
  );
}
