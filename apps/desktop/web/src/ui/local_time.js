// The browser's date-time input holds local time as "YYYY-MM-DDTHH:MM";
// these turn Unix milliseconds into that form and back.
const two = (n) => String(n).padStart(2, '0');

export function toLocalInput(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`;
}

const FORM = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/;

/** The local time an input's value names, or null when it names none (empty, half typed). */
export function fromLocalInput(value) {
  const parts = FORM.exec(value ?? '');
  if (!parts) return null;
  const [year, month, day, hour, minute] = parts.slice(1).map(Number);
  const d = new Date(year, month - 1, day, hour, minute, 0, 0);
  // Rolled-over values (month 13, 25:00) are not what the user wrote.
  if (d.getFullYear() !== year || d.getMonth() !== month - 1 || d.getDate() !== day || d.getHours() !== hour) return null;
  return d.getTime();
}
