// What the call screen shows of a call view, as pure rules: the status line,
// the call's name, the quality indicator, and the floating boxes' places.
import { t, tr } from '../i18n/translate.js';
import { clockText } from '../calls/call_rules.js';
import { qualityLevel } from '../calls/quality.js';
import { userLabel } from '../text/names.js';

/** The status line; `now` drives the running time of an active call. */
export function statusText(call, now) {
  if (call.phase === 'ended') return call.note ?? '';
  if (call.reconnecting) return tr('Yeniden bağlanıyor…');
  switch (call.phase) {
    case 'outgoing':
      return tr('Aranıyor…');
    case 'ringing':
      return tr('Çalıyor…');
    case 'incoming':
      return call.video ? tr('Gelen görüntülü arama') : tr('Gelen sesli arama');
    case 'connecting':
      return tr('Bağlanıyor…');
    case 'active':
      return call.startedAt === null ? '' : clockText(now - call.startedAt);
    default:
      return '';
  }
}

/** The name of the call: the group or the peer, or the head count of a multi call without a group. */
export function callName(call, convs, ownId) {
  if (call.multi && !call.group) return tr('Görüşme · {n} kişi', { n: call.peers.length + 1 });
  return userLabel(call.group ?? call.peer, convs, ownId);
}

const LEVEL_LABELS = [null, t('Zayıf'), t('Orta'), t('İyi'), t('Mükemmel')];

/** The quality indicator of a known round-trip time: {level 1..4, text, tooltip}. */
export function qualityOf({ rtt, loss, relayed }) {
  const lost = loss ?? 0;
  const level = qualityLevel({ rtt, loss: lost });
  const label = tr(LEVEL_LABELS[level]);
  const text = `${rtt} ms` + (lost >= 1 ? tr(' · %{loss} kayıp', { loss: lost }) : '');
  const tooltip =
    tr('{label} bağlantı · gecikme {rtt} ms · kayıp %{loss}', { label, rtt, loss: lost }) +
    (relayed ? tr(' · aktarıcı üzerinden (IP gizli)') : '');
  return { level, text, tooltip };
}

/** Bar `i` (0..3) of the indicator: its height in pixels. */
export const barHeight = (i) => 3 + 3 * i;

/** The stored {x, y, w} of a floating box, or `fallback` unless all three are numbers. */
export function readBoxPlace(storage, key, fallback) {
  try {
    const place = JSON.parse(storage.getItem(key));
    if (place && ['x', 'y', 'w'].every((k) => typeof place[k] === 'number' && Number.isFinite(place[k]))) return place;
  } catch {
    // Not JSON: the default.
  }
  return fallback;
}

const MARGIN = 12;

/** {left, top, width, height} of a box `place` ({x, y, w}) of `kind` ({ratio, min, max}) in a parent. */
export function boxRect(place, kind, parent) {
  const width = Math.max(kind.min, Math.min(place.w, Math.min(kind.max, parent.width * 0.6)));
  const height = width / kind.ratio;
  return {
    width,
    height,
    left: MARGIN + place.x * Math.max(0, parent.width - width - 2 * MARGIN),
    top: MARGIN + place.y * Math.max(0, parent.height - height - 2 * MARGIN),
  };
}

/** The {x, y, w} to store for a box left at `rect` in a parent. */
export function boxPlace(rect, parent) {
  const spanX = Math.max(0, parent.width - rect.width - 2 * MARGIN);
  const spanY = Math.max(0, parent.height - rect.height - 2 * MARGIN);
  const fraction = (at, span) => (span > 0 ? Math.min(1, Math.max(0, (at - MARGIN) / span)) : 0);
  return { x: fraction(rect.left, spanX), y: fraction(rect.top, spanY), w: rect.width };
}

/** The width a resize may set: within the kind's range and the parent. */
export const resizeWidth = (w, kind, parent) => Math.max(kind.min, Math.min(w, kind.max, parent.width - 2 * MARGIN));

export const BOXES = {
  mini: { key: 'arama_mini', fallback: { x: 1, y: 0.1, w: 300 }, ratio: 16 / 11, min: 220, max: 560 },
  preview: { key: 'arama_kamera', fallback: { x: 1, y: 0.82, w: 240 }, ratio: 16 / 10, min: 140, max: 520 },
};
