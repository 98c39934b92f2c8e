// How the accounts menu names accounts and counts their unread messages.
import { tr } from '../i18n/translate.js';
import { groupedId } from '../text/names.js';

/** The name, else @username, else the grouped id, else "Yeni hesap". */
export function accountLabel(account) {
  if (account.name) return account.name;
  if (account.username) return '@' + account.username;
  if (account.userId) return groupedId(account.userId);
  return tr('Yeni hesap');
}

export function accountSubline(account) {
  if (!account.registered) return tr('Kurulumu bitmedi');
  if (account.username) return '@' + account.username;
  return account.userId ? groupedId(account.userId) : '';
}

/** The user's own name as the window shows it. */
export const ownName = (app) => app?.name || tr('Ben');

export function othersUnread(accounts) {
  return accounts.reduce((sum, account) => sum + (account.active ? 0 : Math.max(0, Number(account.unread) || 0)), 0);
}

export const badgeText = (count) => (count > 99 ? '99+' : String(count));
