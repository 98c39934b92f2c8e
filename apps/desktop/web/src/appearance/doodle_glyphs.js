// The glyphs of the doodle wallpapers: line drawings on a 48-unit grid
// centred at (24, 24), each a list of SVG path data. The snowflakes are
// generated from their own seeds, the other sets drawn by hand.
import { mulberry32 } from './random.js';

const CENTRE = 24;
const round = (n) => Math.round(n * 100) / 100;
const circle = (cx, cy, r) => `M${round(cx - r)} ${cy}a${round(r)} ${round(r)} 0 1 0 ${round(2 * r)} 0a${round(r)} ${round(r)} 0 1 0 ${round(-2 * r)} 0`;

/** Points of a star of `points` tips between radii `outer` and `inner`, closed. */
function star(cx, cy, points, outer, inner, turn = 0) {
  let d = '';
  for (let i = 0; i < points * 2; i++) {
    const r = i % 2 ? inner : outer;
    const a = turn + (Math.PI * i) / points;
    d += (i ? 'L' : 'M') + round(cx + r * Math.sin(a)) + ' ' + round(cy - r * Math.cos(a));
  }
  return d + 'Z';
}

/** A snowflake: arm length, side-stroke pairs, tip kind, one length per pair, then the centre kind. */
export function snowflake(seed) {
  const draw = mulberry32(seed);
  const arm = 18 + draw() * 4;
  const pairs = 1 + Math.floor(draw() * 3);
  const tip = Math.floor(draw() * 3);
  const lengths = Array.from({ length: pairs }, () => 3 + draw() * 5);
  const starCentre = draw() > 0.5;
  const paths = [];
  for (let i = 0; i < 6; i++) {
    const a = (Math.PI / 3) * i;
    // Arm coordinates: `along` outward from the centre, `side` across.
    const at = (side, along) => round(CENTRE + side * Math.cos(a) + along * Math.sin(a)) + ' ' + round(CENTRE + side * Math.sin(a) - along * Math.cos(a));
    let d = `M${at(0, starCentre ? 4 : 2.5)}L${at(0, arm)}`;
    lengths.forEach((length, k) => {
      const from = (0.35 + (0.5 * k) / pairs) * arm;
      const unit = length / Math.hypot(0.8, 1);
      d += `M${at(-0.8 * unit, from + unit)}L${at(0, from)}L${at(0.8 * unit, from + unit)}`;
    });
    if (tip === 2) d += `M${at(0, arm)}L${at(1.5, arm + 3)}L${at(0, arm + 6)}L${at(-1.5, arm + 3)}Z`;
    paths.push(d);
    if (tip === 1) {
      const end = at(0, arm + 1.6).split(' ').map(Number);
      paths.push(circle(end[0], end[1], 1.6));
    }
  }
  paths.push(starCentre ? star(CENTRE, CENTRE, 6, 4, 2) : circle(CENTRE, CENTRE, 2.5));
  return paths;
}

const SNOW = Array.from({ length: 10 }, (_, k) => snowflake(101 + 17 * k));

const SPACE = [
  [circle(24, 24, 9), 'M8 28c4 5 28 -3 32 -11c1 -3 -4 -3 -9 -1'],
  ['M24 6c6 6 8 14 6 24h-12c-2 -10 0 -18 6 -24z', circle(24, 18, 3), 'M18 30l-5 6h7M30 30l5 6h-7M22 34l2 6l2 -6'],
  ['M30 8a16 16 0 1 0 10 26a13 13 0 1 1 -10 -26z'],
  [star(24, 25, 5, 15, 6.5)],
  [circle(32, 16, 5), 'M28 20l-18 18M29 23l-12 12M25 19l-12 12'],
  ['M10 28c0 -5 6 -8 14 -8s14 3 14 8s-6 6 -14 6s-14 -1 -14 -6z', 'M17 21c1 -5 4 -8 7 -8s6 3 7 8', 'M16 34l-3 5M32 34l3 5M24 35v5'],
];
const SEA = [
  ['M8 24c6 -8 18 -10 26 0c-8 10 -20 8 -26 0z', 'M34 24l7 -6v12z', circle(15, 22, 1)],
  ['M6 20c4 -4 8 -4 12 0s8 4 12 0s8 -4 12 0', 'M6 30c4 -4 8 -4 12 0s8 4 12 0s8 -4 12 0'],
  ['M24 38c-10 0 -14 -8 -14 -14c0 -8 6 -14 14 -14s14 6 14 14c0 6 -4 14 -14 14z', 'M24 38v-28M24 38l-9 -24M24 38l9 -24'],
  [circle(24, 11, 3), 'M24 14v24M16 20h16', 'M10 28c2 7 8 10 14 10s12 -3 14 -10'],
  [star(24, 25, 5, 16, 7)],
  ['M24 8v24M24 10l12 18h-12M24 14l-9 14h9', 'M10 34h28l-4 6h-20z'],
];
const NATURE = [
  ['M10 38c0 -16 10 -28 28 -28c0 18 -12 28 -28 28z', 'M10 38l16 -16'],
  [circle(24, 20, 4), circle(24, 11, 5), circle(33, 20, 5), circle(24, 29, 5), circle(15, 20, 5), 'M24 34v8'],
  ['M24 6l-12 18h6l-8 10h28l-8 -10h6z', 'M24 34v8'],
  ['M8 24c0 -9 7 -14 16 -14s16 5 16 14z', 'M19 24v12c0 3 10 3 10 0v-12'],
  [circle(24, 24, 7), 'M24 8v5M24 35v5M8 24h5M35 24h5M13 13l3 3M32 32l3 3M35 13l-3 3M16 32l-3 3'],
  ['M14 34a7 7 0 0 1 0 -14a10 10 0 0 1 19 -2a8 8 0 0 1 1 16z'],
];
const FOOD = [
  ['M24 16c-4 -4 -14 -3 -14 8c0 10 7 16 10 16c2 0 3 -1 4 -1s2 1 4 1c3 0 10 -6 10 -16c0 -11 -10 -12 -14 -8z', 'M24 16c0 -4 2 -7 5 -8'],
  ['M12 18h20v12a8 8 0 0 1 -8 8h-4a8 8 0 0 1 -8 -8z', 'M32 21h3a4 4 0 0 1 0 8h-3', 'M18 8c-2 3 2 4 0 7M25 8c-2 3 2 4 0 7'],
  ['M8 12c10 -4 22 -4 32 0l-16 28z', 'M10 16c9 -3 19 -3 28 0', circle(21, 20, 2), circle(27, 27, 2)],
  [circle(15, 33, 6), circle(32, 31, 6), 'M15 27c2 -8 6 -14 14 -18M32 25c0 -6 -1 -11 -3 -16M29 9l6 -1'],
  ['M15 20l9 22l9 -22', 'M14 20a10 10 0 0 1 20 0z'],
  [circle(24, 24, 14), circle(24, 24, 5), 'M14 18l2 1M30 14l1 2M34 26l-2 1M19 32l1 -2'],
];
const TRAVEL = [
  ['M24 6c2 0 3 3 3 6v8l13 7v4l-13 -4v8l4 3v3l-7 -2l-7 2v-3l4 -3v-8l-13 4v-4l13 -7v-8c0 -3 1 -6 3 -6z'],
  ['M10 16h28v22h-28z', 'M19 16v-5h10v5', 'M10 26h28', 'M17 16v22M31 16v22'],
  [circle(24, 24, 15), 'M24 14l4 10l-4 10l-4 -10z', circle(24, 24, 1.5)],
  ['M4 38l14 -24l8 12l5 -7l13 19z', 'M14 21l4 3l4 -3'],
  ['M8 16h8l3 -4h10l3 4h8v20h-32z', circle(24, 26, 6)],
  ['M24 42c-8 -10 -12 -17 -12 -23a12 12 0 0 1 24 0c0 6 -4 13 -12 23z', circle(24, 19, 4)],
];
const FUN = [
  ['M24 32c-7 0 -11 -7 -11 -13a11 11 0 0 1 22 0c0 6 -4 13 -11 13z', 'M22 32l2 3l2 -3M24 35c-3 4 3 5 0 9'],
  ['M10 20h28v6h-28zM12 26v14h24v-14', 'M24 20v20', 'M24 20c-4 -8 -12 -8 -10 -2c1 2 6 2 10 2c4 0 9 0 10 -2c2 -6 -6 -6 -10 2'],
  ['M18 34v-24l16 -3v24', circle(14, 34, 4), circle(30, 31, 4)],
  ['M24 38c-12 -8 -16 -14 -16 -20a8 8 0 0 1 16 -2a8 8 0 0 1 16 2c0 6 -4 12 -16 20z'],
  [circle(24, 24, 15), 'M17 28c4 5 10 5 14 0', circle(19, 20, 1.5), circle(29, 20, 1.5)],
  ['M27 6l-13 20h10l-3 16l13 -20h-10z'],
];
const GEO = [
  ['M24 8l16 28h-32z'],
  ['M24 8l16 16l-16 16l-16 -16z'],
  ['M24 8l14 8v16l-14 8l-14 -8v-16z'],
  [circle(24, 24, 14), circle(24, 24, 3)],
  ['M10 14h28v20h-28z', 'M10 14l28 20'],
  ['M6 30l6 -12l6 12l6 -12l6 12l6 -12l6 12'],
];

export const GLYPHS = { snow: SNOW, space: SPACE, sea: SEA, nature: NATURE, food: FOOD, travel: TRAVEL, fun: FUN, geo: GEO };

/** The small four-pointed star of the dotted patterns. */
export const DOT_STAR = [star(CENTRE, CENTRE, 4, 12, 3.5)];
