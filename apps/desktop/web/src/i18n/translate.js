// Texts are written in Turkish; in English each is looked up in a dictionary
// keyed by that very text. No dictionary installed means Turkish.
import { translateCallText } from './call_texts.js';

let dictionary = null;
let filledKeys = [];
let filled = null;

/**
 * Installs the English dictionary (a Map), or null for Turkish. `backendFilled`
 * names its keys that the back end writes with their placeholders filled in
 * ("en fazla {n} hesap eklenebilir" arrives as "en fazla 6 hesap eklenebilir").
 */
export function installDictionary(map, backendFilled = []) {
  dictionary = map;
  filledKeys = backendFilled;
  filled = null;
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

const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Each filled key as a pattern whose placeholders take what stands there, made once.
function filledPatterns() {
  filled ??= filledKeys
    .filter((key) => dictionary.has(key))
    .map((key) => {
      const names = [...key.matchAll(PLACEHOLDER)].map((m) => m[1]);
      const source = key.split(PLACEHOLDER).map((part, i) => (i % 2 ? '(.+?)' : escaped(part))).join('');
      return { key, names, pattern: new RegExp('^' + source + '$', 'u') };
    });
  return filled;
}

function translateFilled(text) {
  for (const { key, names, pattern } of filledPatterns()) {
    const match = pattern.exec(text);
    if (match) return choose(key, Object.fromEntries(names.map((name, i) => [name, match[i + 1]])));
  }
  return null;
}

/** A text the back end wrote (errors, previews, call texts). */
export function trBackend(text) {
  if (!dictionary || !text) return text;
  const entry = dictionary.get(text);
  if (entry !== undefined) return entry;
  const call = translateCallText(text);
  if (call !== null) return call;
  const withValues = translateFilled(text);
  if (withValues !== null) return withValues;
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
