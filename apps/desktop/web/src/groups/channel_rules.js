// Channels as the group screens show and edit them: kinds and icons, the
// line under a channel, the ready-made set, and the editor's start values,
// its check and the record it saves. Pure.
import { t, tr } from '../i18n/translate.js';

export const CHANNEL_NAME_MAX_CHARS = 40;

export const READY_CHANNELS = [
  [t('Duyurular'), 'announce', false],
  [t('Kurallar'), 'announce', false],
  [t('Medya ve Fotoğraflar'), 'text', false],
  [t('Yardım ve Destek'), 'text', false],
  [t('Sesli Sohbet'), 'voice', false],
  [t('Yönetici Odası'), 'text', true],
];

/** The ready-made channels as the `channels` patch sends them, new ids to be given by the back end. */
export const readyChannels = () =>
  READY_CHANNELS.map(([name, kind, adminsOnly]) => ({ id: '', name: tr(name), kind, admins_only: adminsOnly, viewers: null, posters: null }));

export function kindLabel(kind) {
  if (kind === 'announce') return tr('Duyuru');
  if (kind === 'voice') return tr('Sesli');
  return tr('Yazı');
}

export function channelIcon(c) {
  if (c.admins_only) return '🔒';
  if (c.kind === 'announce') return '📣';
  if (c.kind === 'voice') return '🔊';
  return '#';
}

/** The line under a channel in the list. */
export function channelLine(c) {
  let who;
  if (c.admins_only) who = tr('yalnızca yöneticiler');
  else if (Array.isArray(c.viewers)) who = tr('{n} kişi görebilir', { n: c.viewers.length });
  else who = tr('herkes görebilir');
  const parts = [kindLabel(c.kind), who];
  if (Array.isArray(c.posters)) parts.push(tr('{n} kişi yazabilir', { n: c.posters.length }));
  return parts.join(' · ');
}

/** The editor's values for channel `c` (null: a new one). */
export function editorStart(c) {
  if (!c) return { name: '', kind: 'text', see: 'all', viewers: [], write: 'all', posters: [] };
  return {
    name: c.name ?? '',
    kind: c.kind || 'text',
    see: c.admins_only ? 'admins' : Array.isArray(c.viewers) ? 'chosen' : 'all',
    viewers: Array.isArray(c.viewers) ? c.viewers : [],
    write: Array.isArray(c.posters) ? 'chosen' : 'all',
    posters: Array.isArray(c.posters) ? c.posters : [],
  };
}

/** Whether the editor offers "Kimler yazabilir": a text channel not for admins only. */
export const offersPosters = (draft) => draft.kind === 'text' && draft.see !== 'admins';

export const canSave = (draft) => draft.name.trim() !== '';

/** The channel record the editor saves; `id` is the existing one or "". */
export function channelRecord(draft, id) {
  return {
    id: id ?? '',
    name: [...draft.name.trim()].slice(0, CHANNEL_NAME_MAX_CHARS).join(''),
    kind: draft.kind,
    admins_only: draft.see === 'admins',
    viewers: draft.see === 'chosen' ? draft.viewers : null,
    posters: offersPosters(draft) && draft.write === 'chosen' ? draft.posters : null,
  };
}

/** The whole channel list with `record` put in place of `id`'s, or added. */
export function withChannel(channels, record, id) {
  return id ? channels.map((c) => (c.id === id ? record : c)) : [...channels, record];
}
