import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { EN } from '../../src/i18n/en/index.js';
import { FIXED_ENGLISH } from './fixed_english.js';

const placeholders = (text) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();
const bare = (key) => key.replace(/^[a-z]+::/, '');

function* sources(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'en') yield* sources(path);
    } else if (/\.jsx?$/.test(entry.name)) yield path;
  }
}

// A JS string literal as written in the source, decoded.
const LITERAL = String.raw`('(?:[^'\\]|\\.)*'|"(?:[^"\\]|\\.)*")`;
const decode = (literal) =>
  JSON.parse('"' + literal.slice(1, -1).replace(/\\'/g, "'").replace(/(^|[^\\])"/g, '$1\\"') + '"');

function textsInSources() {
  const found = [];
  const plain = new RegExp(String.raw`\b(?:tr|t|trBackend)\(\s*` + LITERAL, 'g');
  const withContext = new RegExp(String.raw`\btrCtx\(\s*` + LITERAL + String.raw`\s*,\s*` + LITERAL, 'g');
  for (const file of sources(join(process.cwd(), 'src'))) {
    const code = readFileSync(file, 'utf8');
    for (const m of code.matchAll(plain)) found.push({ file, key: decode(m[1]) });
    for (const m of code.matchAll(withContext)) found.push({ file, key: decode(m[1]) + '::' + decode(m[2]), fallback: decode(m[2]) });
  }
  return found;
}

describe('English dictionary', () => {
  it('keeps every placeholder of its key, in each plural form', () => {
    for (const [key, value] of EN) {
      for (const form of value.split('|')) expect(placeholders(form), key).toEqual(placeholders(bare(key)));
    }
  });

  it('writes two forms only for texts counted by {n}, and Turkish never holds "|"', () => {
    for (const [key, value] of EN) {
      expect(key.includes('|'), key).toBe(false);
      if (value.includes('|')) {
        expect(placeholders(key), key).toContain('n');
        expect(value.split('|'), key).toHaveLength(2);
      }
    }
  });

  it('has no empty value', () => {
    for (const [key, value] of EN) expect(value.trim(), key).not.toBe('');
  });

  it('knows every text the code passes to tr, trCtx and trBackend or marks with t', () => {
    const texts = textsInSources();
    expect(texts.length).toBeGreaterThan(0);
    const missing = texts.filter(({ key, fallback }) => !EN.has(key) && !(fallback && EN.has(fallback)));
    expect(missing).toEqual([]);
  });

  it('gives the fixed English of every quoted text, word for word', () => {
    const differing = FIXED_ENGLISH.filter(([key, english]) => EN.get(key) !== english).map(([key, english]) => [key, EN.get(key), english]);
    expect(differing).toEqual([]);
  });
});
