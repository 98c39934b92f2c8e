// The ready-made times the schedule dialog and the reminder entries offer,
// computed afresh from `now` each time a menu or dialog is built.
import { t, tr } from '../i18n/translate.js';

const MINUTE = 60_000;
const EVENING_HOUR = 20;
// "This evening" stops being offered an hour before it comes.
const EVENING_UNTIL_HOUR = 19;
const MORNING_HOUR = 9;

/** Local `hour`:00 on the day `days` after the day of `now`. */
function localHour(now, days, hour) {
  const d = new Date(now);
  d.setDate(d.getDate() + days);
  d.setHours(hour, 0, 0, 0);
  return d.getTime();
}

const PRESETS = [
  { label: t('20 dakika sonra'), at: (now) => now + 20 * MINUTE },
  { label: t('1 saat sonra'), at: (now) => now + 60 * MINUTE },
  { label: t('3 saat sonra'), at: (now) => now + 180 * MINUTE },
  {
    label: t('Bu akşam 20:00'),
    at: (now) => localHour(now, 0, EVENING_HOUR),
    offered: (now) => new Date(now).getHours() < EVENING_UNTIL_HOUR,
  },
  { label: t('Yarın 09:00'), at: (now) => localHour(now, 1, MORNING_HOUR) },
];

/** The presets offered at `now`, in order: {label (translated), at}. */
export function timePresets(now) {
  return PRESETS.filter((p) => !p.offered || p.offered(now)).map((p) => ({ label: tr(p.label), at: p.at(now) }));
}
