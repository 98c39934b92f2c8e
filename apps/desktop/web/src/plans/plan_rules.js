// A call plan's rules: the dialog's start time and check, and what the card
// says about a plan `d` ms away and whether it can be joined.
import { tr } from '../i18n/translate.js';

export const TITLE_MAX = 120;
const MINUTE = 60_000;
const HOUR = 3_600_000;
const DAY = 86_400_000;
const HALF_HOUR = 1_800_000;
const JOIN_BEFORE = 10 * MINUTE;
const JOIN_AFTER = 3 * HOUR;

/** An hour ahead, rounded down to a half hour. */
export const planStart = (now) => now + HOUR - (now % HALF_HOUR);

/** What the dialog hands back ({body, x}), or null while "Gönder" stays disabled. */
export function planDraft(title, at, video, now) {
  const body = title.trim();
  if (!body || at === null || !(at > now)) return null;
  return { body, x: { plan: { at, video } } };
}

export function relativeText(d) {
  if (d > 0 && d < HOUR) return tr('{n} dk sonra', { n: Math.max(1, Math.round(d / MINUTE)) });
  if (d > 0 && d < DAY) return tr('{n} saat sonra', { n: Math.round(d / HOUR) });
  if (d > 0) return tr('{n} gün sonra', { n: Math.round(d / DAY) });
  return d <= -JOIN_AFTER ? tr('Geçti') : tr('Şimdi');
}

/** From ten minutes before the plan until three hours after. */
export const joinable = (d) => d < JOIN_BEFORE && d > -JOIN_AFTER;
