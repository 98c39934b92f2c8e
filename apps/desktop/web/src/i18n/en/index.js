// The English dictionary: ten groups, one per area of the program (the first
// holds the back end's texts), merged in order; a later entry replaces an
// earlier one. The fourth opens with both kinds of every call text.
import { callTextEntries } from '../call_texts.js';
import group01, { FILLED } from './group01.js';
import group02 from './group02.js';
import group03 from './group03.js';
import group04 from './group04.js';
import group05 from './group05.js';
import group06 from './group06.js';
import group07 from './group07.js';
import group08 from './group08.js';
import group09 from './group09.js';
import group10 from './group10.js';

export const GROUPS = [
  group01,
  group02,
  group03,
  Object.assign(Object.fromEntries(callTextEntries()), group04),
  group05,
  group06,
  group07,
  group08,
  group09,
  group10,
];

export const EN = new Map(GROUPS.flatMap((group) => Object.entries(group)));

/** The keys the back end writes with their placeholders filled in. */
export const BACKEND_FILLED = FILLED;
