// The texts of the bar above the field while a reply or an edit is under way.
import { tr } from '../i18n/translate.js';
import { displayName } from '../text/names.js';

export function barHeading(target, editing, conv, ownId, convs) {
  if (editing) return tr('Mesajı düzenle');
  if (target.fromMe || conv.userId === ownId) return tr('Kendine yanıt');
  const sender = conv.group ? convs?.get(target.sender) : null;
  const name = (sender && displayName(sender, ownId)) || displayName(conv, ownId) || tr('Karşı taraf');
  return tr('{name} kişisine yanıt', { name });
}

export const barQuote = (target) => target.body || target.file?.name || '';

/** The user's newest own text message of `list` in channel `ch` (null: the main one) that is not deleted, or null. */
export function newestOwnText(list, ch = null) {
  for (let i = (list?.length ?? 0) - 1; i >= 0; i--) {
    const m = list[i];
    if (m.fromMe && m.kind === 'text' && !m.deleted && (m.ch || null) === ch) return m;
  }
  return null;
}
