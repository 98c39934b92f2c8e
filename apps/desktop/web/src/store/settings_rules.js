// What the settings record may hold: every key with a range or a set of
// choices within them, and the app lock only as the lock itself makes it.
// The back end holds every write to the same rules; one table of cases
// (tests/unit/settings_cases.json) keeps both to the same answers. A value
// the stored record already holds passes as it is, so a record stored before
// these rules never blocks a change of another key.
import { PATTERNS, GROUNDS } from '../appearance/doodle.js';
import { LOOK_SIZES } from '../appearance/look.js';
import { THEMES } from '../appearance/theme.js';
import { ACCENTS, WALLPAPERS } from '../appearance/wallpaper.js';
import { lockRecordValid } from './lock_record.js';
import { BUBBLE_COLOURS, BUBBLE_SHAPES, DENSITIES, MOTIONS, PALETTES } from '../appearance/look_options.js';
import { STORY_CHOICES } from './privacy_rules.js';

const ids = (list) => list.map((entry) => entry.id);
const NOISE = ['off', 'standard', 'strong'];
const CAMERA_BACKGROUNDS = ['none', 'blur', 'strong'];
// The empty text is the back end's default, and admits everyone like "everyone".
const WHO = ['', 'everyone', 'contacts', 'nobody'];
const RULES = ['messages', 'calls', 'groups', 'presence', 'photo', 'about'];
const LOOK_CHOICES = {
  density: [...ids(DENSITIES), 'custom'],
  palette: ids(PALETTES),
  motion: ids(MOTIONS),
  bubbleShape: ids(BUBBLE_SHAPES),
  bubbleColor: ids(BUBBLE_COLOURS),
};

const same = (a, b) => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
const within = (value, low, high) => typeof value === 'number' && Number.isFinite(value) && value >= low && value <= high;
const oneOf = (choices) => (value) => choices.includes(value);

function wallpaperValid(value) {
  if (ids(WALLPAPERS).includes(value)) return true;
  if (typeof value !== 'string' || !value.startsWith('d:')) return false;
  const rest = value.slice(2);
  const colon = rest.indexOf(':');
  return colon >= 0 && ids(PATTERNS).includes(rest.slice(0, colon)) && ids(GROUNDS).includes(rest.slice(colon + 1));
}

/** The first key of a look record out of its range or choices, or unknown; '' when it is no record at all. */
function lookProblem(look) {
  if (look === null) return null;
  if (!look || typeof look !== 'object' || Array.isArray(look)) return '';
  for (const [key, value] of Object.entries(look)) {
    const size = LOOK_SIZES.find(([name]) => name === key);
    const ok = size ? within(value, size[1], size[2]) : (LOOK_CHOICES[key] ?? []).includes(value);
    if (!ok) return key;
  }
  return null;
}

// Key, and whether a value is allowed, in the record's key order.
const CHECKS = [
  ['theme', oneOf(THEMES)],
  ['micGain', (v) => within(v, 0, 2)],
  ['outVolume', (v) => within(v, 0, 1)],
  ['storyPrivacy', oneOf(STORY_CHOICES)],
  ['accent', oneOf(ids(ACCENTS))],
  ['wallpaper', wallpaperValid],
];
const LATE_CHECKS = [
  ['noise', oneOf(NOISE)],
  ['camBg', oneOf(CAMERA_BACKGROUNDS)],
];

/**
 * Why `next` may not replace `stored`: the key out of its range or choices
 * ("micGain", "privacy.calls.who", "look.avatar"), "appLock" for a lock that
 * is not valid, or null when it may.
 */
export function settingsProblem(next, stored) {
  const changed = (key) => !same(next[key], stored[key]);
  for (const [key, valid] of CHECKS) if (changed(key) && !valid(next[key])) return key;
  for (const rule of RULES) {
    const who = next.privacy?.[rule]?.who ?? '';
    if (who !== (stored.privacy?.[rule]?.who ?? '') && !WHO.includes(who)) return `privacy.${rule}.who`;
  }
  if (changed('appLock') && !lockRecordValid(next.appLock ?? null)) return 'appLock';
  for (const [key, valid] of LATE_CHECKS) if (changed(key) && !valid(next[key])) return key;
  if (changed('look')) {
    const key = lookProblem(next.look ?? null);
    if (key !== null) return key ? `look.${key}` : 'look';
  }
  return null;
}
