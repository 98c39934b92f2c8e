// When the logout's box password may be used: at least 8 characters, both
// fields equal, online, and not easily guessed (the box is parked on the
// server, where anyone who gets it can try passwords at leisure).
import { codePoints } from '../composer/text_limit.js';
import { tr, trCtx } from '../i18n/translate.js';
import { STRONG_ENOUGH } from './password_strength.js';

export const BOX_PASSWORD_MIN = 8;

/** `score` is null while the estimate is not known. Returns {problems, ready}. */
export function logoutCheck({ password, repeat, online, score }) {
  const length = codePoints(password);
  const problems = [];
  if (length > 0 && length < BOX_PASSWORD_MIN) problems.push(tr('En az 8 karakter olmalı.'));
  else if (length >= BOX_PASSWORD_MIN && score !== null && score < STRONG_ENOUGH) {
    problems.push(tr('Bu şifre kolay tahmin edilir; daha uzun ya da alışılmadık bir şifre seç.'));
  }
  if (repeat !== '' && repeat !== password) problems.push(tr('Şifreler aynı değil.'));
  if (!online) problems.push(tr('Çıkış için internet bağlantısı gerekli.'));
  const ready = length >= BOX_PASSWORD_MIN && repeat === password && online && score !== null && score >= STRONG_ENOUGH;
  return { problems, ready };
}

/** The meter's word for a score of 0 to 4. */
export function strengthLabel(score) {
  return [tr('Çok zayıf'), trCtx('strength', 'Zayıf'), trCtx('strength', 'Orta'), trCtx('strength', 'İyi'), tr('Güçlü')][score] ?? '';
}

export const STRENGTH_STEPS = 5;
