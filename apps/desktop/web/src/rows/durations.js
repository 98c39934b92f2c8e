// A duration as the largest whole unit: days, hours, minutes, else seconds.
import { tr } from '../i18n/translate.js';

const UNITS = [
  [86400, (n) => tr('{n} gün', { n })],
  [3600, (n) => tr('{n} saat', { n })],
  [60, (n) => tr('{n} dk', { n })],
];

export function durationText(secs) {
  for (const [size, text] of UNITS) if (secs >= size && secs % size === 0) return text(secs / size);
  return tr('{n} sn', { n: secs });
}
