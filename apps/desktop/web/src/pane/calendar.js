// The jump-to-date calendar's arithmetic: local calendar days as day numbers
// (days since 1970-01-01), Monday-first month grids and the month buttons.
import { localeTag } from '../i18n/lang.js';

const DAY_MS = 86400000;

/** The local calendar date of `date` as days since 1970-01-01. */
export const dayNumber = (date) => Math.round(Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) / DAY_MS);

/** The local offset from UTC at `ms`, in minutes, east positive. */
export const offsetMinutes = (ms) => -new Date(ms).getTimezoneOffset();

/** Weeks of the month, Monday first: each a list of 7 day numbers or null outside the month. */
export function monthGrid(year, month) {
  const first = new Date(year, month, 1);
  const lead = (first.getDay() + 6) % 7;
  const length = new Date(year, month + 1, 0).getDate();
  const start = dayNumber(first);
  const cells = [...Array(lead).fill(null), ...Array.from({ length }, (_, i) => start + i)];
  while (cells.length % 7) cells.push(null);
  const weeks = [];
  for (let i = 0; i < cells.length; i += 7) weeks.push(cells.slice(i, i + 7));
  return weeks;
}

/** Narrow weekday names from Monday. */
export function weekdayNames() {
  // 2024-01-01 was a Monday.
  return Array.from({ length: 7 }, (_, i) => new Date(2024, 0, 1 + i).toLocaleDateString(localeTag, { weekday: 'narrow' }));
}

export function monthTitle(year, month) {
  return new Date(year, month, 1).toLocaleDateString(localeTag, { month: 'long', year: 'numeric' });
}

/** {prev, next}: whether each month button is disabled; `days` is the set of day numbers with messages. */
export function monthButtons(year, month, days, now) {
  const earliest = days.size ? Math.min(...days) : null;
  const today = new Date(now);
  return {
    prev: earliest === null || dayNumber(new Date(year, month, 1)) <= earliest,
    next: year > today.getFullYear() || (year === today.getFullYear() && month >= today.getMonth()),
  };
}

/** Local midnight of day number `day`, in ms. */
export function midnightOf(day) {
  const utc = new Date(day * DAY_MS);
  return new Date(utc.getUTCFullYear(), utc.getUTCMonth(), utc.getUTCDate()).getTime();
}
