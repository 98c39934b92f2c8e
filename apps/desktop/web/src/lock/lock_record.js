// The app lock's password verifier (settings key `appLock`): PBKDF2 with
// HMAC-SHA-256 over the password's UTF-8 bytes and a fresh 16-byte salt.
// Only the derived key is kept; the password itself never leaves this module.
import { base64ToBytes, bytesToBase64 } from '../bridge/bytes.js';

export const LOCK_ITERATIONS = 210000;
const SALT_BYTES = 16;
const KEY_BITS = 256;

async function derive(password, salt, iterations) {
  const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, key, KEY_BITS);
  return new Uint8Array(bits);
}

/** Whether `value` is a lock record at all (anything else counts as no lock). */
export function isLockRecord(value) {
  return !!value && typeof value === 'object' && typeof value.hash === 'string' && typeof value.salt === 'string';
}

export async function makeLock(password, minutes) {
  const salt = crypto.getRandomValues(new Uint8Array(SALT_BYTES));
  const hash = await derive(password, salt, LOCK_ITERATIONS);
  return { hash: bytesToBase64(hash), salt: bytesToBase64(salt), iter: LOCK_ITERATIONS, minutes };
}

/** Every byte is compared whatever the earlier ones gave; differing lengths fail. */
function sameBytes(a, b) {
  let diff = a.length ^ b.length;
  const length = Math.max(a.length, b.length);
  for (let i = 0; i < length; i++) diff |= (a[i] ?? 0) ^ (b[i] ?? 0);
  return diff === 0;
}

export async function checkPassword(record, password) {
  if (!isLockRecord(record)) return false;
  let salt;
  let expected;
  try {
    salt = base64ToBytes(record.salt);
    expected = base64ToBytes(record.hash);
  } catch {
    return false;
  }
  const iterations = Number.isSafeInteger(record.iter) && record.iter > 0 ? record.iter : LOCK_ITERATIONS;
  return sameBytes(await derive(password, salt, iterations), expected);
}
