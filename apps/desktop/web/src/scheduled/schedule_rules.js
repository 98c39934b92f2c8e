// The earliest time a message can be scheduled for; the back end refuses
// anything sooner with "zaman en az 1 dakika sonrası olmalı".
export const MIN_AHEAD_MS = 30_000;
const HOUR = 3_600_000;

export const canSchedule = (at, now) => at !== null && at > now + MIN_AHEAD_MS;

/** Where "Başka bir zaman" starts. */
export const otherTimeStart = (now) => now + HOUR;

/** The list as the bar shows it: ascending time, ties in the order given. */
export const byTime = (list) => [...list].sort((a, b) => a.at - b.at);
