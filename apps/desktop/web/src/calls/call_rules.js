// The call engine's rules that need no media: its times, the reasons on the
// wire, the end notes, the call log's outcome and body, and who answers when
// both sides offered at once.
import { t, tr } from '../i18n/translate.js';

export const RING_MS = 45000;
export const JOIN_MS = 25000;
export const STATS_MS = 2000;
export const ICE_BATCH_MS = 40;
export const NOTICE_MS = 9000;
export const VIDEO_OFF_GRACE_MS = 2000;
export const ENDED_KEPT_MS = 1800;
/** People a call holds at most, the user counted. */
export const MAX_PEOPLE = 8;
/**
 * Places left in a call for further people: `peers` in it, `pending` invited
 * and the user take theirs. 0 or less: the call is full.
 */
export const placesLeft = (peers, pending = 0) => MAX_PEOPLE - (peers + pending + 1);
/** Remote candidates kept per peer, queued and applied alike: a peer cannot grow them without end. */
export const MAX_REMOTE_CANDIDATES = 64;

/** The reason sent to peers for a local end reason. */
export function wireReason(reason, multi) {
  if (reason === 'local') return multi ? 'left' : 'hangup';
  if (reason === 'declined') return 'rejected';
  if (reason === 'norelay' || reason === 'media') return 'failed';
  return reason;
}

const NOTES = {
  unreachable: t('Ulaşılamıyor — kişi çevrimdışı'),
  no_answer: t('Yanıt yok'),
  rejected: t('Arama reddedildi'),
  declined: t('Arama reddedildi'),
  busy: t('Meşgul'),
  failed: t('Bağlantı kurulamadı'),
  media: t('Mikrofona erişilemedi'),
  answered_elsewhere: t('Başka bir cihazda yanıtlandı'),
  missed: t('Cevapsız arama'),
  norelay: t('IP gizleme açık ama sunucuda aktarıcı yok'),
  full: t('Görüşme dolu (en fazla 8 kişi)'),
  gone: t('Görüşme sona ermiş'),
  privacy: t('Bu kişinin gizlilik ayarı aramana izin vermiyor'),
};

/** Minutes:seconds, or hours:minutes:seconds from one hour on; seconds rounded. */
export function clockText(ms) {
  const secs = Math.max(0, Math.round(ms / 1000));
  const two = (n) => String(n).padStart(2, '0');
  const h = Math.floor(secs / 3600);
  const m = Math.floor((secs % 3600) / 60);
  const s = secs % 60;
  return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
}

/** The note shown for 1800 ms after a call ends, translated. */
export function endNote(reason, { durationMs, multi }) {
  if (NOTES[reason]) return tr(NOTES[reason]);
  if (durationMs === null) return tr('Arama sona erdi');
  return tr(multi ? 'Görüşmeden ayrıldın' : 'Arama sona erdi') + ' · ' + clockText(durationMs);
}

/** The outcome kept in the call log. */
export function logOutcome({ started, dir, reason }) {
  if (started) return 'answered';
  if (dir === 'out') return reason === 'rejected' ? 'rejected' : 'unanswered';
  if (reason === 'answered_elsewhere') return 'elsewhere';
  return reason === 'declined' ? 'declined' : 'missed';
}

function leadAndTail({ group, multi, started, dir, reason }) {
  if (group || multi) {
    if (started) return [group ? 'Grup' : 'Çok kişili', 'görüşme'];
    if (dir === 'out') return ['Yanıtlanmayan', 'grup görüşmesi'];
    return [reason === 'declined' ? 'Reddettiğin' : 'Cevapsız', 'görüşme'];
  }
  if (started) return [dir === 'out' ? 'Giden' : 'Gelen', 'arama'];
  if (dir === 'out') {
    const lead = { privacy: 'Gizlilik nedeniyle ulaşmayan', rejected: 'Reddedilen' }[reason];
    return [lead ?? 'Yanıtlanmayan', 'arama'];
  }
  const lead = { answered_elsewhere: 'Başka cihazda yanıtlanan', declined: 'Reddettiğin' }[reason];
  return [lead ?? 'Cevapsız', 'arama'];
}

/** The call message's body: always Turkish, the display translates it. */
export function logBody(call) {
  const [lead, tail] = leadAndTail(call);
  const body = [lead, call.video ? 'görüntülü' : 'sesli', tail].join(' ');
  return call.started ? body + ' · ' + clockText(call.durationMs) : body;
}

/** The missed-call body logged for an offer refused as busy. */
export const busyMissedBody = (video) => (video ? 'Cevapsız görüntülü arama' : 'Cevapsız sesli arama');

/** When both sides offered at once, the side with the lower user id keeps its own offer. */
export const keepsOwnOffer = (ownId, peerId) => ownId < peerId;

/** Whether `servers` (the `ice_servers` answer) hold a relay. */
export function hasRelay(servers) {
  return (servers ?? []).some((server) => {
    const urls = Array.isArray(server?.urls) ? server.urls : [server?.urls];
    return urls.some((url) => typeof url === 'string' && /^turns?:/.test(url));
  });
}

/** An outgoing call's id: a random UUID in its usual text form. */
export const newCallId = () => crypto.randomUUID();
