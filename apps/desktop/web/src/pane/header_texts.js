// The header's texts that depend on time: the timer mark and presence.
import { localeTag } from '../i18n/lang.js';
import { tr } from '../i18n/translate.js';
import { daysBetween } from '../text/list_time.js';
import { durationText } from '../rows/durations.js';

/** The title of the disappearing-messages mark for a timer of `secs`. */
export const timerLabel = (secs) => tr('Kaybolan mesajlar: {v}', { v: durationText(secs) });

const time = (date) => date.toLocaleTimeString(localeTag, { hour: '2-digit', minute: '2-digit' });

/** The presence text of `p` ({online, lastSeen}) at `now`; '' when there is nothing to say. */
export function presenceText(p, now) {
  if (!p) return '';
  if (p.online === true) return tr('çevrimiçi');
  const seen = typeof p.lastSeen === 'number' && p.lastSeen > 0 ? p.lastSeen : null;
  if (seen === null) return '';
  const ago = now - seen;
  if (ago < 60000) return tr('son görülme az önce');
  if (ago < 3600000) return tr('son görülme {n} dk önce', { n: Math.floor(ago / 60000) });
  const date = new Date(seen);
  const days = daysBetween(seen, now);
  if (days <= 0) return tr('son görülme bugün {time}', { time: time(date) });
  if (days === 1) return tr('son görülme dün {time}', { time: time(date) });
  if (days <= 6) return tr('son görülme {day} {time}', { day: date.toLocaleDateString(localeTag, { weekday: 'long' }), time: time(date) });
  return tr('son görülme {date}', { date: date.toLocaleDateString(localeTag, { day: '2-digit', month: '2-digit', year: '2-digit' }) });
}
