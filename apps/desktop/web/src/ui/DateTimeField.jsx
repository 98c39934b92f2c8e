// A labelled local date and time, picked as a day, an hour and a minute in
// the program's language. It reports the time it names (null for one the
// clock skips); the days offered begin at the day of `min`.
import { useMemo, useState } from 'preact/hooks';
import { dayChoices, hourChoices, minuteChoices, partsOf, timeOfParts } from './date_time_parts.js';

export function DateTimeField({ label, start, min, onChange }) {
  const [parts, setParts] = useState(() => partsOf(start));
  const days = useMemo(() => dayChoices(min), [min]);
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
      <select class="text dt-day" value={parts.day} onChange={(event) => change({ day: event.currentTarget.value })}>
        {days.map((day) => (
          <option key={day.key} value={day.key} selected={day.key === parts.day}>
            {day.label}
          </option>
        ))}
      </select>
      <select class="text dt-hour" value={String(parts.hour)} onChange={(event) => change({ hour: Number(event.currentTarget.value) })}>
        {hours.map((hour) => (
          <option key={hour.value} value={String(hour.value)} selected={hour.value === parts.hour}>
            {hour.label}
          </option>
        ))}
      </select>
      <span aria-hidden="true">:</span>
      <select class="text dt-minute" value={String(parts.minute)} onChange={(event) => change({ minute: Number(event.currentTarget.value) })}>
        {minutes.map((minute) => (
          <option key={minute.value} value={String(minute.value)} selected={minute.value === parts.minute}>
            {minute.label}
          </option>
        ))}
      </select>
    </fieldset>
  );
}
