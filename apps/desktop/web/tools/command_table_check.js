// Holds the front end's command table to the back end's list
// (tests/unit/backend_commands.json, which the build holds to the C++ table):
// the same commands, keys sent in the order they are read, "key?" only where
// the back end takes the key as optional and an optional key never sent bare,
// the same raw headers, and the same pages. Run by the build and `./dev check`.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const bare = (key) => key.replace(/[?]$/, '');

function keyProblems(name, entry, backendKeys) {
  const params = Array.isArray(entry) ? entry : entry.params;
  const parsed = params.map((written) => {
    const eq = written.indexOf('=');
    if (written.endsWith('?')) return { key: written.slice(0, -1), mark: '?' };
    if (eq > 0) return { key: written.slice(0, eq), mark: '=' };
    return { key: written, mark: '' };
  });
  const order = Array.isArray(entry) ? parsed.map((p) => p.key) : entry.sendOrder;
  const problems = [];
  const expected = backendKeys.map(bare);
  if (order.join() !== expected.join()) problems.push(`${name}: sends [${order}], the back end reads [${expected}]`);
  for (const { key, mark } of parsed) {
    const optional = backendKeys.includes(`${key}?`);
    if (mark === '?' && expected.includes(key) && !optional) problems.push(`${name}: "${key}?" is required by the back end`);
    if (mark === '' && optional) problems.push(`${name}: "${key}" is optional in the back end: write "${key}?"`);
  }
  return problems;
}

/**
 * Every disagreement as a line; none when the tables agree.
 * `front`: {commands, raw: {name: headers}, uncalled: [names], pages: {label: [names]}}.
 */
export function commandTableProblems(backend, front) {
  const problems = [];
  const known = new Set(backend.map((c) => c.name));
  const named = [...Object.keys(front.commands), ...Object.keys(front.raw), ...front.uncalled];
  for (const name of named) if (!known.has(name)) problems.push(`${name}: not in the back end's table`);
  const otherPages = Object.keys(front.pages);
  for (const command of backend) {
    const { name } = command;
    if (command.headers) {
      const headers = front.raw[name];
      if (!headers) problems.push(`${name}: raw command without its method`);
      else if (headers.join() !== command.headers.join())
        problems.push(`${name}: headers [${headers}], the back end reads [${command.headers}]`);
    } else if (front.commands[name]) {
      problems.push(...keyProblems(name, front.commands[name], command.keys));
    } else if (!front.uncalled.includes(name)) {
      problems.push(`${name}: missing from the front end's table`);
    }
    const pages = ['main', ...otherPages.filter((label) => front.pages[label].includes(name))];
    if (pages.join() !== command.pages.join())
      problems.push(`${name}: callable from [${pages}], the back end lets [${command.pages}]`);
  }
  return problems;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const listPath = process.argv[2] ?? new URL('../tests/unit/backend_commands.json', import.meta.url);
  const backend = JSON.parse(readFileSync(listPath, 'utf8'));
  const { COMMANDS, RAW_COMMANDS, UNCALLED_COMMANDS, PAGE_COMMANDS } = await import('../src/api/commands.js');
  const problems = commandTableProblems(backend, {
    commands: COMMANDS,
    raw: RAW_COMMANDS,
    uncalled: UNCALLED_COMMANDS,
    pages: PAGE_COMMANDS,
  });
  for (const line of problems) console.error(`src/api/commands.js: ${line}`);
  process.exit(problems.length ? 1 : 0);
}
