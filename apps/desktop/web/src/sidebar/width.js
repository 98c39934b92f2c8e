// The sidebar's width: dragged live between 300 px and the smaller of 620 px
// and 55% of the window, saved with the look on release.
import { clamp } from '../appearance/look.js';

export const WIDTH_MIN = 300;
export const WIDTH_MAX = 620;
export const WIDTH_DEFAULT = 380;
const WINDOW_SHARE = 0.55;

/** The upper bound wins: a 500 px window allows 275 px whatever the floor. */
export const dragWidth = (x, windowWidth) =>
  Math.round(Math.min(clamp(x, WIDTH_MIN, WIDTH_MAX), windowWidth * WINDOW_SHARE));
