// How a point in time is shown where the user picks or reads one (schedules,
// reminders, call plans): weekday, day, month, hour and minute, locally.
import { localeTag } from '../i18n/lang.js';

export function formatWhen(ms) {
  return new Date(ms).toLocaleString(localeTag, {
    weekday: 'short',
    day: 'numeric',
    month: 'short',
    hour: '2-digit',
    minute: '2-digit',
  });
}
