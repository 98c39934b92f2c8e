// The app lock's password verifier (settings key `appLock`): PBKDF2 with
// HMAC-SHA-256 over the password's UTF-8 bytes and a fresh 16-byte salt.
// Only the derived key is kept; the password itself never leaves this module.
import { base64ToBytes, bytesToBase64 } from '../bridge/bytes.js';

export const LOCK_ITERATIONS = 210000;
// Far more rounds than the lock's own would keep the window shut for minutes.
export const LOCK_ITERATIONS_MAX = 10 * LOCK_ITERATIONS;
export const LOCK_MINUTES = [0, 1, 5, 15, 60];
const SALT_BYTES = 16;
const KEY_BITS = 256;
const KEY_BYTES = KEY_BITS / 8;
const LOCK_KEYS = ['hash', 'salt', 'iter', 'minutes'];

async function derive(password, salt, iterations) {
  const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, key, KEY_BITS);
  return new Uint8Array(bits);
}

/** Whether `text` is the canonical base64 of exactly `length` bytes. */
function base64Of(text, length) {
  if (typeof text !== 'string') return false;
  try {
    const bytes = base64ToBytes(text);
    return bytes.length === length && bytesToBase64(bytes) === text;
  } catch {
    return false;
  }
}

const rounds = (iter) => Number.isSafeInteger(iter) && iter >= 1 && iter <= LOCK_ITERATIONS_MAX;

/**
 * Whether `value` is a lock the window can be opened with: anything else (a
 * hash or salt of the wrong length, endless rounds) counts as no lock, since
 * no password could ever open it. A record without `iter` takes the lock's own.
 */
export function isLockRecord(value) {
  return (
    !!value &&
    typeof value === 'object' &&
    base64Of(value.hash, KEY_BYTES) &&
    base64Of(value.salt, SALT_BYTES) &&
    (value.iter === undefined || rounds(value.iter))
  );
}

/**
 * Whether `value` may be stored as the lock: null, or exactly what `makeLock`
 * writes (rounds at least the lock's own, idle minutes among the choices).
 * The back end refuses anything else.
 */
export function lockRecordValid(value) {
  if (value === null) return true;
  if (!value || typeof value !== 'object' || Array.isArray(value)) return false;
  const keys = Object.keys(value);
  return (
    keys.length === LOCK_KEYS.length &&
    LOCK_KEYS.every((key) => keys.includes(key)) &&
    isLockRecord(value) &&
    rounds(value.iter) &&
    value.iter >= LOCK_ITERATIONS &&
    LOCK_MINUTES.includes(value.minutes)
  );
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
  const iterations = record.iter ?? LOCK_ITERATIONS;
  return sameBytes(await derive(password, salt, iterations), expected);
}
