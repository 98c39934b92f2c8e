// The note a deleted message shows instead of its body.
import { tr } from '../i18n/translate.js';
import { userLabel } from '../text/names.js';

/** `conv` is the conversation's contact view; `convs` names the admin who deleted. */
export function deletedText(m, conv, ownId, convs) {
  const author = m.fromMe ? ownId : m.sender ?? conv?.userId ?? null;
  const by = m.deletedBy ?? author;
  let text;
  if (by === ownId && author !== ownId) text = tr('Bu mesajı yönetici olarak sildin');
  else if (by !== author) text = tr('{name} (yönetici) bu mesajı sildi', { name: userLabel(by, convs, ownId) });
  else if (m.fromMe) text = tr('Bu mesajı sildin');
  else text = tr('Bu mesaj silindi');
  return '🚫 ' + text;
}
