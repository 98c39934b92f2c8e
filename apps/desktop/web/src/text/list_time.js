// The time a chat-list row or a hit shows for `ts`, seen at `now`.
import { localeTag } from '../i18n/lang.js';
import { tr } from '../i18n/translate.js';

const DAY_MS = 86_400_000;

function midnight(ms) {
  const d = new Date(ms);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

/** Local midnights apart; rounded, so a 23- or 25-hour day still counts as one. */
export const daysBetween = (ts, now) => Math.round((midnight(now) - midnight(ts)) / DAY_MS);

export function listTime(ts, now) {
  if (!ts) return '';
  const days = daysBetween(ts, now);
  const date = new Date(ts);
  if (days <= 0) return date.toLocaleTimeString(localeTag, { hour: '2-digit', minute: '2-digit' });
  if (days === 1) return tr('Dün');
  if (days <= 6) return date.toLocaleDateString(localeTag, { weekday: 'long' });
  return date.toLocaleDateString(localeTag, { day: '2-digit', month: '2-digit', year: '2-digit' });
}
