// Lints the front end: ESLint over the scripts, then the style sheets for
// anything newer than Chromium 102.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { ESLint } from 'eslint';

const NEWER_CSS = [
  [/:has\(/, ':has() needs Chromium 105'],
  [/@container\b/, '@container needs Chromium 105'],
  [/^\s*&/m, 'nesting needs Chromium 112'],
];
const CSS_ROOTS = ['src', 'tests/fixture'];

function* cssFiles(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* cssFiles(path);
    else if (entry.name.endsWith('.css')) yield path;
  }
}

const eslint = new ESLint();
const results = await eslint.lintFiles(['.']);
const report = (await eslint.loadFormatter('stylish')).format(results);
if (report) console.error(report);
let failures = results.reduce((sum, result) => sum + result.errorCount + result.warningCount, 0);

for (const root of CSS_ROOTS) {
  for (const file of cssFiles(root)) {
    const text = readFileSync(file, 'utf8');
    for (const [pattern, why] of NEWER_CSS) {
      if (pattern.test(text)) {
        console.error(`${file}: ${why}`);
        failures += 1;
      }
    }
  }
}
process.exit(failures ? 1 : 0);
