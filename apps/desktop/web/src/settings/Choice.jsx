// A row of mutually exclusive buttons (the rule editor, the theme, sizes);
// each option is {id, label} with an optional `sub` line and `style`.
import { tr } from '../i18n/translate.js';

export function Choice({ options, value, onChange, label, className = 'segmented' }) {
  return (
    <div class={className} role="radiogroup" aria-label={label}>
      {options.map((option) => (
        <button
          type="button"
          key={option.id}
          role="radio"
          aria-checked={option.id === value ? 'true' : 'false'}
          class={option.id === value ? 'choice on' : 'choice'}
          data-choice={option.id}
          style={option.style}
          title={option.title}
          onClick={() => onChange(option.id)}
        >
          {option.swatch}
          {option.label !== undefined && <span class="choice-label">{tr(option.label)}</span>}
          {option.sub && <span class="muted small">{tr(option.sub)}</span>}
        </button>
      ))}
    </div>
  );
}
