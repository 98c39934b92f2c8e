// The call log's rules: the texts of a record, which records a filter
// shows, how many missed calls are unseen, who may be picked for a new
// call and why a call cannot be started now.
import { localeTag } from '../i18n/lang.js';
import { tr } from '../i18n/translate.js';
import { MAX_PEOPLE } from '../calls/call_rules.js';
import { listTime } from '../text/list_time.js';

/** "{h} sa {m} dk", "{m} dk {s} sn" or "{s} sn"; seconds rounded. */
export function durationText(ms) {
  const secs = Math.max(0, Math.round(ms / 1000));
  const h = Math.floor(secs / 3600);
  const m = Math.floor((secs % 3600) / 60);
  const s = secs % 60;
  if (h > 0) return tr('{h} sa {m} dk', { h, m });
  if (m > 0) return tr('{m} dk {s} sn', { m, s });
  return tr('{s} sn', { s });
}

const OUTCOMES = {
  missed: 'Cevapsız',
  unanswered: 'Yanıtlanmadı',
  rejected: 'Reddedildi',
  declined: 'Reddettin',
  elsewhere: 'Başka cihazda yanıtlandı',
};

/** What became of a call, as its row says it; a caller's tries counted on one missed call follow it, "(3)". */
export function outcomeText(record) {
  if (record.outcome === 'answered') {
    if (typeof record.durationMs === 'number') return durationText(record.durationMs);
    return record.out ? tr('Giden') : tr('Gelen');
  }
  const text = OUTCOMES[record.outcome] ? tr(OUTCOMES[record.outcome]) : '';
  return Number.isInteger(record.count) && record.count > 1 ? `${text} (${record.count})` : text;
}

/** Whether a row's name and arrow are marked. */
export const isMarked = (record) => record.outcome === 'missed' || record.outcome === 'declined';

/** The records the filter ("all" or "missed") shows, in the log's order. */
export const shownRecords = (log, filter) => (filter === 'missed' ? log.filter((r) => r.outcome === 'missed') : log);

/** Missed calls later than the time the calls view was last seen. */
export const unseenMissed = (log, seenAt) => log.filter((r) => r.outcome === 'missed' && r.ts > seenAt).length;

/** A row's time: as the chat list writes it, and the clock time when that is not already it. */
export function recordTime(ts, now) {
  const text = listTime(ts, now);
  const clock = new Date(ts).toLocaleTimeString(localeTag, { hour: '2-digit', minute: '2-digit' });
  return text === clock ? text : text + ' ' + clock;
}

/** Others one may pick for a new call: the user makes the eighth. */
export const MAX_PICKS = MAX_PEOPLE - 1;

/** The picks after a click on `user`: unticked, or ticked while there is room. */
export function togglePick(picked, user) {
  if (picked.includes(user)) return picked.filter((u) => u !== user);
  return picked.length < MAX_PICKS ? [...picked, user] : picked;
}

/** Why no call can be started now (a toast), or null. */
export function callRefusal({ online, inCall, blocked = false }) {
  if (!online) return tr('Çevrimdışıyken arama yapılamaz');
  if (inCall) return tr('Zaten bir aramadasın');
  if (blocked) return tr('Engellediğin kişiyi arayamazsın');
  return null;
}
