// The app-lock settings' rules: the idle choices and the new password's checks.
import { t, tr } from '../i18n/translate.js';
import { codePoints } from '../composer/text_limit.js';
import { LOCK_ITERATIONS, isLockRecord } from '../store/lock_record.js';

export const LOCK_PASSWORD_MIN = 4;
export const FIRST_LOCK_MINUTES = 5;

export const MINUTE_CHOICES = [
  { id: 1, label: t('1 dakika') },
  { id: 5, label: t('5 dakika') },
  { id: 15, label: t('15 dakika') },
  { id: 60, label: t('1 saat') },
  { id: 0, label: t('Yalnızca açılışta') },
];

/** The error of a new password and its repeat, or null. */
export function newPasswordProblem(password, repeat) {
  if (codePoints(password) < LOCK_PASSWORD_MIN) return tr('Parola en az 4 karakter olmalı');
  if (password !== repeat) return tr('Parolalar aynı değil');
  return null;
}

/**
 * The stored lock with other idle minutes; no lock stays none. A record from
 * before its count was written gets the count it was made with.
 */
export const withMinutes = (lock, minutes) =>
  isLockRecord(lock) ? { ...lock, iter: lock.iter ?? LOCK_ITERATIONS, minutes } : undefined;
