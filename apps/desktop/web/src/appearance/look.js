// The look record: chat-list and message sizes, the sidebar width, palette,
// motion and bubbles. Applied to the root element and mirrored in local
// storage ("gorunum2") so the window opens in it before settings arrive.
import { readLocalJson, writeLocal } from '../store/local.js';

export const LOOK_DEFAULTS = Object.freeze({
  density: 'standard',
  avatar: 48,
  rowPad: 10,
  nameSize: 14.5,
  previewSize: 13,
  timeSize: 12,
  sidebarW: 380,
  palette: 'default',
  motion: 'none',
  bubbleShape: 'round',
  bubbleColor: 'accent',
  msgSize: 14.5,
});

// Field, range and the root property it sets, in px.
export const LOOK_SIZES = [
  ['avatar', 28, 72, '--conv-avatar'],
  ['rowPad', 2, 22, '--conv-pad'],
  ['nameSize', 12, 19, '--conv-name'],
  ['previewSize', 11, 17, '--conv-preview'],
  ['timeSize', 10, 15, '--conv-time'],
  ['sidebarW', 300, 620, '--sidebar-w'],
  ['msgSize', 12, 20, '--msg-size'],
];
const ATTRIBUTES = [
  ['palette', 'palette'],
  ['motion', 'motion'],
  ['bubbleShape', 'bubble'],
  ['bubbleColor', 'bubbleColor'],
];
const STORAGE_KEY = 'gorunum2';

export const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

/**
 * The given fields over the defaults, each size clamped; a non-number size
 * takes its default, and fields the record does not know are dropped.
 */
export function normalizeLook(look) {
  const given = look && typeof look === 'object' && !Array.isArray(look) ? look : {};
  const out = { ...LOOK_DEFAULTS };
  for (const key of Object.keys(LOOK_DEFAULTS)) if (Object.hasOwn(given, key)) out[key] = given[key];
  for (const [key, low, high] of LOOK_SIZES) {
    const value = out[key];
    out[key] = typeof value === 'number' && Number.isFinite(value) ? clamp(value, low, high) : LOOK_DEFAULTS[key];
  }
  for (const [key] of ATTRIBUTES) if (typeof out[key] !== 'string') out[key] = LOOK_DEFAULTS[key];
  return out;
}

export function applyLook(look, root = document.documentElement) {
  const applied = normalizeLook(look);
  for (const [key, , , property] of LOOK_SIZES) root.style.setProperty(property, applied[key] + 'px');
  for (const [key, attribute] of ATTRIBUTES) root.dataset[attribute] = applied[key];
  writeLocal(STORAGE_KEY, JSON.stringify(applied));
  return applied;
}

export const storedLook = () => readLocalJson(STORAGE_KEY);

/** The density presets: the five chat-list sizes each sets at once. */
export const DENSITY_PRESETS = Object.freeze({
  compact: { avatar: 38, rowPad: 6, nameSize: 13.5, previewSize: 12.5, timeSize: 11 },
  standard: { avatar: 48, rowPad: 10, nameSize: 14.5, previewSize: 13, timeSize: 12 },
  wide: { avatar: 58, rowPad: 14, nameSize: 16, previewSize: 14, timeSize: 12.5 },
});

/** Saves the current look with `patch` over it; the settings listener applies it. */
export function updateLook(settingsStore, patch) {
  return settingsStore.update({ look: { ...normalizeLook(settingsStore.get().s.look), ...patch } });
}
