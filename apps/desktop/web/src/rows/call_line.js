// What a call line shows of the call text the back end wrote.
import { trBackend } from '../i18n/translate.js';

const MISSED = ['Cevapsız', 'Yanıtlanmayan', 'Reddedilen'];
const SEPARATOR = ' · ';

/** {video, missed, text}: the part before the last " · " translated, the rest as it is. */
export function callLine(body) {
  const text = body ?? '';
  const cut = text.lastIndexOf(SEPARATOR);
  return {
    video: text.includes('görüntülü'),
    missed: MISSED.some((start) => text.startsWith(start)),
    text: cut < 0 ? trBackend(text) : trBackend(text.slice(0, cut)) + text.slice(cut),
  };
}
