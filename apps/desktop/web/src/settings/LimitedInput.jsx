// A text field that holds at most `max` characters counted in code points
// (the field's own maxLength counts UTF-16 units and cuts emoji short).
import { fitEdit } from '../composer/text_limit.js';

export function LimitedInput({ value, max, onValue, clean = (text) => text, ...rest }) {
  return (
    <input
      {...rest}
      class={rest.class ?? 'text-field'}
      value={value}
      spellcheck={false}
      onInput={(event) => {
        const field = event.currentTarget;
        const { text, caret } = fitEdit(value, clean(field.value), max);
        if (text !== field.value) {
          field.value = text;
          if (caret !== null) field.setSelectionRange(caret, caret);
        }
        onValue(text);
      }}
    />
  );
}
