// The doodle wallpapers ("d:{pattern}:{ground}"): a 420-unit tile of
// glyphs scattered by a generator seeded from the pattern id, laid as a mask
// in the ground's ink colour over the ground's gradient. Each tile is made
// once per pattern and kept for the life of the page.
import { t } from '../i18n/translate.js';
import { DOT_STAR, GLYPHS } from './doodle_glyphs.js';
import { mulberry32, seedOf } from './random.js';

export const PATTERNS = [
  ['snow', t('Kar taneleri'), true],
  ['space', t('Uzay'), true],
  ['sea', t('Deniz'), true],
  ['nature', t('Doğa'), false],
  ['food', t('Lezzetler'), false],
  ['travel', t('Seyahat'), false],
  ['fun', t('Eğlence'), true],
  ['geo', t('Geometrik'), false],
].map(([id, label, dots]) => ({ id, label, dots }));

// id, label, dark pair, light pair, ink dark / light.
export const GROUNDS = [
  ['black', t('Gece'), ['#07080b', '#0e1015'], ['#eef0f4', '#e3e6ec'], '#aab3c5', '#3a4256'],
  ['navy', t('Lacivert'), ['#08122b', '#132350'], ['#e7eeff', '#d5e1ff'], '#86a4ff', '#2b4aa8'],
  ['violet', t('Mor'), ['#120a22', '#28123f'], ['#f1e9ff', '#e2d3ff'], '#b88cff', '#5b2ea6'],
  ['forest', t('Orman'), ['#06150f', '#103022'], ['#e6f5ec', '#d2eddc'], '#7fd8a8', '#1f6b45'],
  ['wine', t('Bordo'), ['#1c0810', '#3a1020'], ['#ffe9ef', '#ffd6e2'], '#ff8fb3', '#9b2552'],
  ['ocean', t('Okyanus'), ['#041a20', '#0a3440'], ['#e2f7fa', '#c9eef4'], '#6fdcef', '#14707f'],
  ['olive', t('Zeytin'), ['#12130a', '#252712'], ['#f5f3e2', '#e9e5c6'], '#d6cf86', '#6b6420'],
  ['rust', t('Kiremit'), ['#1b0d06', '#3a1a0b'], ['#fff0e6', '#ffdfc9'], '#ffaa75', '#a1471a'],
].map(([id, label, dark, light, inkDark, inkLight]) => ({ id, label, dark, light, inkDark, inkLight }));

const TILE = 420;
const HALF = TILE / 2;
const GLYPH_RADIUS = 21;
const GAP = 3;
const EDGE = 34;
const PASSES = [
  [1.05, 1.35, 900],
  [0.75, 1.0, 1400],
  [0.5, 0.7, 1400],
];
const DOT_ATTEMPTS = 1500;
const DOT_RADIUS = 3;

/** `wallpaper` as {pattern, ground} when it names a doodle, unknown parts taking "snow" and "black"; else null. */
export function parseDoodle(wallpaper) {
  if (typeof wallpaper !== 'string' || !wallpaper.startsWith('d:')) return null;
  const [, patternId, groundId] = wallpaper.split(':');
  return {
    pattern: PATTERNS.find((p) => p.id === patternId) ?? PATTERNS[0],
    ground: GROUNDS.find((g) => g.id === groundId) ?? GROUNDS[0],
  };
}

export const doodleValue = (pattern, ground) => `d:${pattern}:${ground}`;

const wrapped = (d) => (d > HALF ? TILE - d : d);
const round = (n) => Math.round(n * 100) / 100;

// Kept points by cell: a cell is as wide as the largest distance that can
// matter (two of the largest glyphs and the gap), so a point only meets the
// points of its own and the eight neighbouring cells, across the wrap too.
const CELLS = 7;
const CELL = TILE / CELLS;

function spacing() {
  const cells = Array.from({ length: CELLS * CELLS }, () => []);
  const cellOf = (v) => Math.min(CELLS - 1, Math.floor(v / CELL));
  return {
    free(x, y, r) {
      const cx = cellOf(x);
      const cy = cellOf(y);
      for (let dx = -1; dx <= 1; dx++) {
        for (let dy = -1; dy <= 1; dy++) {
          const cell = cells[((cx + dx + CELLS) % CELLS) * CELLS + ((cy + dy + CELLS) % CELLS)];
          for (const p of cell) {
            if (Math.hypot(wrapped(Math.abs(p.x - x)), wrapped(Math.abs(p.y - y))) < r + p.r + GAP) return false;
          }
        }
      }
      return true;
    },
    keep(x, y, r) {
      cells[cellOf(x) * CELLS + cellOf(y)].push({ x, y, r });
    },
  };
}

function placed(id, x, y, scale, rotation, stroke) {
  return `<use href="#${id}" transform="translate(${round(x)} ${round(y)}) rotate(${round(rotation)}) scale(${round(scale)}) translate(-24 -24)" stroke-width="${round(stroke)}"/>`;
}

const symbol = (id, paths) => `<g id="${id}">${paths.map((d) => `<path d="${d}"/>`).join('')}</g>`;

/** Every copy of a glyph near an edge, shifted across it, so the tile repeats without seams. */
function withCopies(x, y, margin) {
  const xs = [x];
  const ys = [y];
  if (x < margin) xs.push(x + TILE);
  if (x > TILE - margin) xs.push(x - TILE);
  if (y < margin) ys.push(y + TILE);
  if (y > TILE - margin) ys.push(y - TILE);
  return xs.flatMap((cx) => ys.map((cy) => [cx, cy]));
}

function makeTile(pattern) {
  const draw = mulberry32(seedOf(pattern.id));
  const glyphs = GLYPHS[pattern.id];
  const space = spacing();
  let next = Math.floor(draw() * glyphs.length);
  let svg = '';
  for (const [low, high, attempts] of PASSES) {
    for (let i = 0; i < attempts; i++) {
      const scale = low + draw() * (high - low);
      const r = GLYPH_RADIUS * scale;
      const x = draw() * TILE;
      const y = draw() * TILE;
      if (!space.free(x, y, r)) continue;
      space.keep(x, y, r);
      const glyph = next;
      next = (next + (draw() < 0.5 ? 1 : 2)) % glyphs.length;
      const rotation = (draw() * 2 - 1) * 30;
      for (const [cx, cy] of withCopies(x, y, EDGE * scale)) svg += placed('g' + glyph, cx, cy, scale, rotation, 1.5 / scale);
    }
  }
  for (let i = 0; i < DOT_ATTEMPTS; i++) {
    const x = draw() * TILE;
    const y = draw() * TILE;
    if (!space.free(x, y, DOT_RADIUS)) continue;
    space.keep(x, y, DOT_RADIUS);
    if (pattern.dots && draw() > 0.55) {
      svg += placed('star', x, y, 0.28, 0, 1.4 / 0.28);
    } else {
      svg += `<circle cx="${round(x)}" cy="${round(y)}" r="${round(1 + draw() * 1.4)}" stroke-width="1.3"/>`;
    }
  }
  const defs = glyphs.map((paths, i) => symbol('g' + i, paths)).join('') + symbol('star', DOT_STAR);
  const whole = `<svg xmlns="http://www.w3.org/2000/svg" width="${TILE}" height="${TILE}" viewBox="0 0 ${TILE} ${TILE}" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round"><defs>${defs}</defs>${svg}</svg>`;
  return 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(whole);
}

const tiles = new Map();

/** The tile of `pattern` (an entry of PATTERNS) as a data address. */
export function doodleTile(pattern) {
  if (!tiles.has(pattern.id)) tiles.set(pattern.id, makeTile(pattern));
  return tiles.get(pattern.id);
}

/** The wallpaper of choosing `pattern`: on the current doodle's ground, black when none. */
export const withPattern = (wallpaper, pattern) => doodleValue(pattern, parseDoodle(wallpaper)?.ground.id ?? 'black');

/** The wallpaper of choosing `ground`: under the current doodle's pattern, snow when none. */
export const withGround = (wallpaper, ground) => doodleValue(parseDoodle(wallpaper)?.pattern.id ?? 'snow', ground);
