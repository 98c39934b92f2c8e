// How conversations and people are named on screen.
import { tr } from '../i18n/translate.js';

/** An id in groups of four characters joined by "-". */
export function groupedId(id) {
  return (id ?? '').match(/.{1,4}/g)?.join('-') ?? '';
}

/** The name of conversation `view`; `ownId` is the user's own id. */
export function displayName(view, ownId) {
  if (!view) return '';
  if (ownId && view.userId === ownId) return tr('Kayıtlı Mesajlar');
  if (view.name) return view.name;
  if (view.username) return '@' + view.username;
  return groupedId(view.userId);
}

/** "Sen" for the user, else the name of that user's conversation, else the grouped id. */
export function userLabel(userId, convs, ownId) {
  if (ownId && userId === ownId) return tr('Sen');
  const view = convs?.get(userId);
  return view ? displayName(view, ownId) : groupedId(userId);
}
