// A labelled date-time input in local time. It keeps what the user typed and
// reports the time it names (null while it names none).
import { useState } from 'preact/hooks';
import { fromLocalInput, toLocalInput } from './local_time.js';

export function DateTimeField({ label, start, min, onChange }) {
  const [value, setValue] = useState(() => toLocalInput(start));
  return (
    <label class="field">
      <span class="field-label">{label}</span>
      <input
        class="text"
        type="datetime-local"
        value={value}
        min={toLocalInput(min)}
        onInput={(event) => {
          const next = event.currentTarget.value;
          setValue(next);
          onChange(fromLocalInput(next));
        }}
      />
    </label>
  );
}
