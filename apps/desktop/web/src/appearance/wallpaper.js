// Accent colour and chat background on the root element (`data-accent`,
// `data-wall`, and for doodles the tile and the ground's colours), kept in
// "gorunum" as [accent, wallpaper] for the next start.
import { t } from '../i18n/translate.js';
import { readLocalJson, writeLocal } from '../store/local.js';
import { doodleTile, parseDoodle } from './doodle.js';

export const ACCENTS = [
  ['violet', t('Mor'), '#7c6cff'],
  ['blue', t('Mavi'), '#3b82f6'],
  ['teal', t('Turkuaz'), '#06b6d4'],
  ['green', t('Yeşil'), '#10b981'],
  ['orange', t('Turuncu'), '#f97316'],
  ['pink', t('Pembe'), '#ec4899'],
  ['red', t('Kırmızı'), '#ef4444'],
].map(([id, label, colour]) => ({ id, label, colour }));

export const WALLPAPERS = [
  ['aurora', t('Işıltı')],
  ['pattern', t('Desen')],
  ['night', t('Gece')],
  ['sunset', t('Gün batımı')],
  ['ocean', t('Okyanus')],
  ['plain', t('Düz')],
].map(([id, label]) => ({ id, label }));

const STORAGE_KEY = 'gorunum';
const DOODLE_PROPERTIES = ['--wall-img', '--wall-bg-d', '--wall-bg-l', '--wall-ink-d', '--wall-ink-l'];
const gradient = ([from, to]) => `linear-gradient(160deg, ${from}, ${to})`;

export function applyAccentWallpaper(accent, wallpaper, root = document.documentElement) {
  root.dataset.accent = ACCENTS.some((a) => a.id === accent) ? accent : 'violet';
  const doodle = parseDoodle(wallpaper);
  if (doodle) {
    const { pattern, ground } = doodle;
    root.dataset.wall = 'doodle';
    root.style.setProperty('--wall-img', `url("${doodleTile(pattern)}")`);
    root.style.setProperty('--wall-bg-d', gradient(ground.dark));
    root.style.setProperty('--wall-bg-l', gradient(ground.light));
    root.style.setProperty('--wall-ink-d', ground.inkDark);
    root.style.setProperty('--wall-ink-l', ground.inkLight);
  } else {
    root.dataset.wall = WALLPAPERS.some((w) => w.id === wallpaper) ? wallpaper : 'aurora';
    DOODLE_PROPERTIES.forEach((property) => root.style.removeProperty(property));
  }
  writeLocal(STORAGE_KEY, JSON.stringify([accent, wallpaper]));
}

/** [accent, wallpaper] as last applied, or the defaults. */
export function storedAccentWallpaper() {
  const stored = readLocalJson(STORAGE_KEY);
  const valid = Array.isArray(stored) && typeof stored[0] === 'string' && typeof stored[1] === 'string';
  return valid ? stored : ['violet', 'aurora'];
}
