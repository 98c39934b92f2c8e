// The picker's mode, kept under "ifade_sekme": "emoji", "sticker" or "gif".
import { readLocal, writeLocal } from '../store/local.js';

export const MODE_KEY = 'ifade_sekme';
export const MODES = ['emoji', 'sticker', 'gif'];

export function readMode() {
  const stored = readLocal(MODE_KEY);
  return MODES.includes(stored) ? stored : 'emoji';
}

export function writeMode(mode) {
  if (MODES.includes(mode)) writeLocal(MODE_KEY, mode);
}
