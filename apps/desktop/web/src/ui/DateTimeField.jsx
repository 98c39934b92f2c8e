// A labelled local date and time, picked as a day, an hour and a minute in
// the program's language. It reports the time it names (null for one the
// clock skips); the days offered begin at the day of `min`.
import { useMemo, useState } from 'preact/hooks';
import { dayChoices, hourChoices, minuteChoices, partsOf, timeOfParts } from './date_time_parts.js';

/** One of the parts: a list of {value, label} with `value` chosen. */
function Part({ name, choices, value, onPick }) {
  return (
    <select class={`text dt-${name}`} value={String(value)} onChange={(event) => onPick(event.currentTarget.value)}>
      {choices.map((choice) => (
        <option key={choice.value} value={String(choice.value)} selected={choice.value === value}>
          {choice.label}
        </option>
      ))}
    </select>
  );
}

export function DateTimeField({ label, start, min, onChange }) {
  const [parts, setParts] = useState(() => partsOf(start));
  const days = useMemo(() => dayChoices(min).map((day) => ({ value: day.key, label: day.label })), [min]);
  const hours = useMemo(hourChoices, []);
  const minutes = useMemo(minuteChoices, []);
  const change = (patch) => {
    const next = { ...parts, ...patch };
    setParts(next);
    onChange(timeOfParts(next));
  };
  return (
    <fieldset class="field date-time-field">
      <legend class="field-label">{label}</legend>
      <Part name="day" choices={days} value={parts.day} onPick={(day) => change({ day })} />
      <Part name="hour" choices={hours} value={parts.hour} onPick={(hour) => change({ hour: Number(hour) })} />
      <span aria-hidden="true">:</span>
      <Part name="minute" choices={minutes} value={parts.minute} onPick={(minute) => change({ minute: Number(minute) })} />
    </fieldset>
  );
}
