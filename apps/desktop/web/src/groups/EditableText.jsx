// A text of the group shown as a button that, for a user who may change it,
// turns into a field (one line, or a text area of `rows` lines) with "Kaydet".
// Enter saves a one-line field; Escape gives the text back unchanged.
import { useRef, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { useEscape } from '../ui/escape.js';
import { useFocusOnMount } from '../ui/focus_on_mount.js';

function Field({ value, max, rows, placeholder, onSave, onCancel }) {
  const [text, setText] = useState(value);
  const ref = useRef(null);
  useFocusOnMount(ref);
  useEscape('frame', onCancel);
  const Tag = rows ? 'textarea' : 'input';
  return (
    <div class="edit-field">
      <Tag
        ref={ref}
        class="text"
        rows={rows || undefined}
        maxLength={max}
        placeholder={placeholder}
        value={text}
        onInput={(event) => setText(event.currentTarget.value)}
        onKeyDown={(event) => {
          if (!rows && event.key === 'Enter') {
            event.preventDefault();
            onSave(text);
          }
        }}
      />
      <div class="row-buttons">
        {rows ? (
          <button type="button" class="btn secondary" onClick={onCancel}>
            {tr('Vazgeç')}
          </button>
        ) : null}
        <button type="button" class="btn primary" onClick={() => onSave(text)}>
          {tr('Kaydet')}
        </button>
      </div>
    </div>
  );
}

/** `onSave(text)` resolves whether the field may close. */
export function EditableText({ editing, onEdit, value, shown, canEdit, max, rows = 0, placeholder = '', onSave, class: cls = '' }) {
  if (editing) {
    const save = async (text) => {
      if (await onSave(text)) onEdit(false);
    };
    return <Field value={value ?? ''} max={max} rows={rows} placeholder={placeholder} onSave={save} onCancel={() => onEdit(false)} />;
  }
  return (
    <button type="button" class={'text-button ' + cls} disabled={!canEdit} onClick={() => onEdit(true)}>
      {shown}
    </button>
  );
}
