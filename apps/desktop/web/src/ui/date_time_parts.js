// The parts a date-time field is picked in: a day, an hour and a minute, each
// labelled in the program's language. The engine's own date-time input
// speaks the system's locale instead ("12/17/2026, 01:56 PM" beside Turkish
// texts), so the field is built of these.
import { localeTag } from '../i18n/lang.js';
import { fromLocalInput } from './local_time.js';

// How far ahead a day can be picked.
export const DAY_CHOICES = 366;

const two = (n) => String(n).padStart(2, '0');
const dayKey = (d) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;

const formats = new Map();
function format(options) {
  const key = localeTag + JSON.stringify(options);
  if (!formats.has(key)) formats.set(key, new Intl.DateTimeFormat(localeTag, options));
  return formats.get(key);
}

/** {day: "YYYY-MM-DD", hour, minute} of the local time `ms`. */
export function partsOf(ms) {
  const d = new Date(ms);
  return { day: dayKey(d), hour: d.getHours(), minute: d.getMinutes() };
}

/** The local time the parts name, or null (a time the clock skips). */
export const timeOfParts = ({ day, hour, minute }) => fromLocalInput(`${day}T${two(hour)}:${two(minute)}`);

/** `count` days from the day of `from`: {key, label}. */
export function dayChoices(from, count = DAY_CHOICES) {
  const first = new Date(from);
  const label = format({ weekday: 'short', day: 'numeric', month: 'long', year: 'numeric' });
  return Array.from({ length: count }, (_, i) => {
    const d = new Date(first.getFullYear(), first.getMonth(), first.getDate() + i, 12);
    return { key: dayKey(d), label: label.format(d) };
  });
}

/** The 24 hours, as the program's language writes an hour ("14", "02 PM"). */
export function hourChoices() {
  const label = format({ hour: '2-digit' });
  return Array.from({ length: 24 }, (_, hour) => ({ value: hour, label: label.format(new Date(2000, 0, 1, hour)) }));
}

export const minuteChoices = () => Array.from({ length: 60 }, (_, minute) => ({ value: minute, label: two(minute) }));
