// The text question of `promptText`: a field with its label, "Vazgeç" and
// "Tamam"; Enter answers, Escape, "Vazgeç" or a press on the overlay cancel.
// The field takes the focus, Tab stays inside, and the focus goes back after.
import { useRef, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { useField } from '../store/store.js';
import { useDialogFocus } from './dialog_focus.js';
import { DialogButtons } from './DialogButtons.jsx';
import { useEscape } from './escape.js';
import { TextField } from './TextField.jsx';
import { promptStore } from './text_prompt.js';

function Question({ prompt }) {
  const [value, setValue] = useState(prompt.initial);
  const box = useRef(null);
  const cancel = () => prompt.resolve(null);
  useEscape('confirm', cancel);
  useDialogFocus(box);
  return (
    <div
      ref={box}
      class="overlay confirm-overlay"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) cancel();
      }}
    >
      <div class="dialog confirm text-prompt" role="dialog" aria-modal="true" aria-label={prompt.label}>
        <TextField
          label={prompt.label}
          value={value}
          onInput={setValue}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.isComposing) {
              event.preventDefault();
              prompt.resolve(value);
            }
          }}
        />
        <DialogButtons label={tr('Tamam')} onConfirm={() => prompt.resolve(value)} onCancel={cancel} />
      </div>
    </div>
  );
}

export function TextPrompt() {
  const prompt = useField(promptStore, 'prompt');
  return prompt ? <Question key={prompt.id} prompt={prompt} /> : null;
}
