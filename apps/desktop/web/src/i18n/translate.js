// Texts are written in Turkish; in English each is looked up in a dictionary
// keyed by that very text. No dictionary installed means Turkish.
import { translateCallText } from './call_texts.js';

let dictionary = null;

/** Installs the English dictionary (a Map), or null for Turkish. */
export function installDictionary(map) {
  dictionary = map;
}

/** Marks a text kept in a table for `tr` later, so the catalogue scan sees it. */
export const t = (text) => text;

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

function fill(text, values) {
  if (!values) return text;
  // One pass: a value that itself holds "{name}" stays as it is.
  return text.replace(PLACEHOLDER, (whole, key) =>
    Object.prototype.hasOwnProperty.call(values, key) ? String(values[key]) : whole,
  );
}

function choose(text, values) {
  let chosen = dictionary?.get(text) ?? text;
  if (dictionary && values && 'n' in values && chosen.includes('|')) {
    const bar = chosen.indexOf('|');
    chosen = Number(values.n) === 1 ? chosen.slice(0, bar) : chosen.slice(bar + 1);
  }
  return fill(chosen, values);
}

/** `text` in the current language, its placeholders filled from `values`. */
export function tr(text, values) {
  return choose(text, values);
}

/** Like `tr`, for a word whose English depends on where it stands. */
export function trCtx(context, text, values) {
  const key = context + '::' + text;
  return dictionary?.has(key) ? choose(key, values) : choose(text, values);
}

/** A text the back end wrote (errors, previews, call texts). */
export function trBackend(text) {
  if (!dictionary || !text) return text;
  const entry = dictionary.get(text);
  if (entry !== undefined) return entry;
  const call = translateCallText(text);
  if (call !== null) return call;
  // "prefix: rest", as the back end joins a step to its cause.
  const colon = text.indexOf(': ');
  if (colon > 0 && colon < 64) {
    const prefix = text.slice(0, colon);
    const rest = text.slice(colon + 2);
    // Both halves, each when known: a step and its cause are often both ours.
    const prefixEnglish = dictionary.get(prefix) ?? prefix;
    const restEnglish = dictionary.get(rest) ?? trBackend(rest);
    if (prefixEnglish !== prefix || restEnglish !== rest) return prefixEnglish + ': ' + restEnglish;
  }
  return text;
}
