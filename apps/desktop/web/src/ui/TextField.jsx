// A labelled one-line text input; `focused` gives it the focus as it appears.
import { useLayoutEffect, useRef } from 'preact/hooks';

export function TextField({ label, value, onInput, focused = false, ...input }) {
  const ref = useRef(null);
  useLayoutEffect(() => {
    if (focused) ref.current?.focus();
  }, []);
  return (
    <label class="field">
      <span class="field-label">{label}</span>
      <input ref={ref} class="text" value={value} onInput={(event) => onInput(event.currentTarget.value)} {...input} />
    </label>
  );
}
