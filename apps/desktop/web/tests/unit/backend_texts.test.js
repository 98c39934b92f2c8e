// Every back-end text with a placeholder, read from the C++ sources, must come
// out English once filled in, unless it never reaches a page: a named text
// used only where a log line is written, or one of the few listed here.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BACKEND_FILLED, EN } from '../../src/i18n/en/index.js';
import { installDictionary, trBackend } from '../../src/i18n/translate.js';

const ROOT = join(process.cwd(), '../../..');

// Texts that stay as they are, and why.
const NEVER_ON_A_PAGE = new Map([
  ...[
    'Command {} not found',
    'invalid args `{}` for command `{}`: {}',
    'command {} missing required key {}',
    'command {} expected a value for key {} but the IPC call used a bytes payload',
    'state not managed for field `{}` on command `{}`. You must call `.manage()` before using this command',
    'invalid length {}, expected a tuple of size 2',
    'duplicate field `{}`',
    'Failed to setup app: {}',
  ].map((text) => [text, 'already English']),
  ...['{}: {}', '{} · {}', 'Lumbrio — {}'].map((text) => [text, 'no words of its own']),
  ['uygulama başlatılamadı: {}', 'written to the terminal when no window could be made'],
  ['çözülen içerik okunamadı ({} bayt)', "an error's log half"],
]);

function* sources(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (!['tests', 'web', 'node_modules'].includes(entry.name)) yield* sources(path);
    } else if (/\.(h|cpp)$/.test(entry.name)) yield path;
  }
}

// A named text, and a message formatted where an error is made.
const LITERAL = String.raw`"((?:[^"\\]|\\.)*)"`;
const NAMED_LINE = /std::string_view\s+\w+\s*=/;
// C++ escapes JSON has not ("\\'", "\\x41") leave the text as written.
function decode(literal) {
  try {
    return JSON.parse('"' + literal + '"');
  } catch {
    return literal;
  }
}

const NAMED = new RegExp(String.raw`constexpr\s+std::string_view\s+(\w+)\s*=\s*` + LITERAL, 'g');
const FORMATTED = new RegExp(String.raw`(?:fail|Error)\(\s*fmt::format\(\s*` + LITERAL, 'g');
const LOGGED = /\blog\(\)\.\w+\(|\blog_skipped\(|\w+_logged\(|\btarget_logger\(|\bspdlog::/;

// {text: file} of every text with "{}" that may reach a page.
function textsWithPlaceholders() {
  const files = [];
  for (const dir of ['apps/desktop', 'proto', 'e2ee', 'base']) {
    for (const file of sources(join(ROOT, dir))) files.push([relative(ROOT, file), readFileSync(file, 'utf8')]);
  }
  const lines = files.flatMap(([, code]) => code.split('\n'));
  // A name used nowhere else, or only where log lines are written.
  const loggedOnly = (name) => {
    const used = new RegExp(String.raw`\b${name}\b`);
    return lines.filter((line) => used.test(line) && !NAMED_LINE.test(line)).every((line) => LOGGED.test(line));
  };
  const found = new Map();
  for (const [file, code] of files) {
    for (const m of code.matchAll(NAMED)) {
      const text = decode(m[2]);
      if (text.includes('{}') && !loggedOnly(m[1])) found.set(text, file);
    }
    for (const m of code.matchAll(FORMATTED)) {
      const text = decode(m[1]);
      if (text.includes('{}')) found.set(text, file);
    }
  }
  return found;
}

// A value no dictionary knows, so that it must come back unchanged.
const VALUE = '7421';

describe('back-end texts with placeholders', () => {
  const texts = textsWithPlaceholders();
  beforeAll(() => installDictionary(EN, BACKEND_FILLED));
  afterAll(() => installDictionary(null));

  it('are found in the sources', () => {
    expect(texts.size).toBeGreaterThan(20);
    expect(texts.has('en fazla {} hesap eklenebilir')).toBe(true);
  });

  it('each read in English with the value they carry', () => {
    const untranslated = [];
    for (const [text, file] of texts) {
      if (NEVER_ON_A_PAGE.has(text)) continue;
      const shown = text.replaceAll('{}', VALUE);
      const english = trBackend(shown);
      const values = english.split(VALUE).length - 1;
      if (english === shown || values !== text.split('{}').length - 1) untranslated.push(`${file}: ${text} → ${english}`);
    }
    expect(untranslated).toEqual([]);
  });

  it('excuse only texts that are still there', () => {
    expect([...NEVER_ON_A_PAGE.keys()].filter((text) => !texts.has(text))).toEqual([]);
  });

  it('name every filled key with the placeholders of the text that fills it', () => {
    const shapes = new Set([...texts.keys()]);
    const orphans = BACKEND_FILLED.filter((key) => !shapes.has(key.replace(/\{[A-Za-z0-9_]+\}/g, '{}')));
    expect(orphans).toEqual([]);
  });
});
