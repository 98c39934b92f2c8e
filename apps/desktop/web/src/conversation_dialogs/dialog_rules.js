// The rules of the conversation dialogs: the timer choices and their labels,
// the mute times, what "for everyone" may delete, and which entries the
// conversation menus list. Pure: every screen that offers these reads them here.
import { durationText } from '../rows/durations.js';
import { t, tr } from '../i18n/translate.js';
import { isMuted, isUnread } from '../store/conversation_marks.js';

const HOUR_MS = 3_600_000;
/** "Her zaman": the largest time a JSON number carries exactly. */
export const MUTE_FOREVER = 2 ** 53 - 1;

export const TIMER_CHOICES = [
  [0, t('Kapalı')],
  [3600, t('1 saat')],
  [86400, t('1 gün')],
  [604800, t('7 gün')],
  [7776000, t('90 gün')],
];
const PRIMARY_TIMER = 86400;

/** The label of a timer of `secs`: its choice's, else the generic duration. */
export function timerChoiceLabel(secs) {
  const choice = TIMER_CHOICES.find(([value]) => value === secs);
  return choice ? tr(choice[1]) : durationText(secs);
}

/** The disappearing dialog's buttons: every choice but the current one. */
export function timerButtons(current) {
  return TIMER_CHOICES.filter(([value]) => value !== current).map(([value, label]) => ({
    label: tr(label),
    value,
    primary: value === PRIMARY_TIMER,
  }));
}

/** The mute dialog's buttons, their values the end of the mute in Unix ms. */
export function muteButtons(now) {
  return [
    { label: tr('8 saat'), value: now + 8 * HOUR_MS, primary: true },
    { label: tr('1 hafta'), value: now + 168 * HOUR_MS },
    { label: tr('Her zaman'), value: MUTE_FOREVER },
  ];
}

/** A group conversation that the user has left, or one without its group record. */
export const groupGone = (conv) => !conv.group || conv.group.left === true;
export const isGroupConv = (conv) => !!conv.group || /^g_[0-9a-f]{32}$/.test(conv.userId);

/**
 * Whether "for everyone" is offered for `messages` (views): every one the
 * user's own or the user a group admin, none deleted, none a call or system
 * line. The back end applies its stricter rule on top.
 */
export function everyoneOffered(messages, admin) {
  if (!messages.length) return false;
  return messages.every((m) => (m.fromMe || admin) && !m.deleted && m.kind !== 'call' && m.kind !== 'system');
}

/**
 * The chat list's menu of `conv`, in order: {action, label, danger?}; the
 * action names the conversation dialog (or the plain command) it runs.
 */
export function chatMenuEntries(conv, now) {
  const entries = [
    conv.pinnedAt > 0 ? { action: 'unpin', label: tr('Sabitlemeyi kaldır') } : { action: 'pin', label: tr('Sohbeti sabitle') },
    conv.archived ? { action: 'unarchive', label: tr('Arşivden çıkar') } : { action: 'archive', label: tr('Arşivle') },
    isMuted(conv, now) ? { action: 'mute', label: tr('Sesi aç') } : { action: 'mute', label: tr('Sessize al…') },
    isUnread(conv) ? { action: 'read', label: tr('Okundu olarak işaretle') } : { action: 'unread', label: tr('Okunmadı olarak işaretle') },
  ];
  if (isGroupConv(conv)) {
    entries.push({ action: 'clearGroup', label: tr('Sohbeti temizle…') });
    entries.push(groupGone(conv) ? { action: 'group', label: tr('Grubu sil…'), danger: true } : { action: 'group', label: tr('Gruptan çık…'), danger: true });
  } else {
    entries.push({ action: 'clear', label: tr('Sohbeti temizle…') });
    entries.push({ action: 'delete', label: tr('Sohbeti sil…'), danger: true });
    entries.push(conv.blocked ? { action: 'block', label: tr('Engeli kaldır') } : { action: 'block', label: tr('Engelle…'), danger: true });
  }
  return entries;
}

/**
 * The pane header's "Diğer" menu of `conv` after its own search entry:
 * {action, label, danger?}. `info` and `safety` say whether those dialogs exist.
 */
export function headerMenuEntries(conv, ownId, now, { info = false, safety = false } = {}) {
  const search = { action: 'search', label: tr('Sohbette ara') };
  if (conv.userId === ownId) {
    return [
      { action: 'search', label: tr('Kayıtlı mesajlarda ara') },
      { action: 'clear', label: tr('Tümünü temizle…'), danger: true },
    ];
  }
  const mute = isMuted(conv, now) ? { action: 'mute', label: tr('Sesi aç') } : { action: 'mute', label: tr('Sessize al…') };
  const timer = { action: 'timer', label: tr('Kaybolan mesajlar…') };
  if (isGroupConv(conv)) {
    return [
      ...(info ? [{ action: 'info', label: tr('Grup bilgisi') }] : []),
      search,
      mute,
      timer,
      { action: 'clearGroup', label: tr('Sohbeti temizle…') },
      groupGone(conv) ? { action: 'group', label: tr('Grubu sil…'), danger: true } : { action: 'group', label: tr('Gruptan çık…'), danger: true },
    ];
  }
  return [
    search,
    mute,
    timer,
    ...(safety ? [{ action: 'safety', label: tr('Güvenlik numarası') }] : []),
    { action: 'clear', label: tr('Sohbeti temizle…') },
    { action: 'delete', label: tr('Sohbeti sil…'), danger: true },
    conv.blocked ? { action: 'block', label: tr('Engeli kaldır') } : { action: 'block', label: tr('Engelle…'), danger: true },
  ];
}
