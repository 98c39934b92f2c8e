// How a rejected command becomes a text for the user.
import { trBackend } from '../i18n/translate.js';

export function errorRaw(value) {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message;
  return String(value);
}

export function errorText(value) {
  return trBackend(errorRaw(value));
}
