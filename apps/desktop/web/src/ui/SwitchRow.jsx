// The shared switch row: a bold title, a muted description and an on/off
// switch; a click anywhere on it toggles the value.
export function SwitchRow({ title, description = null, on, onChange, disabled = false }) {
  return (
    <button type="button" role="switch" aria-checked={on ? 'true' : 'false'} class="switch-row" disabled={disabled} onClick={() => onChange(!on)}>
      <span class="switch-text">
        <strong>{title}</strong>
        {description && <span class="muted">{description}</span>}
      </span>
      <span class={on ? 'switch on' : 'switch'} aria-hidden="true">
        <span class="knob" />
      </span>
    </button>
  );
}
