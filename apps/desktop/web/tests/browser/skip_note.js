// A reporter beside `dot`, which draws a skipped test as a pass: a run with
// skips and no failure ends in one line naming them, and ctest's
// SKIP_REGULAR_EXPRESSION (NODE_SKIP_LINE) shows the test as skipped.
const NODE_SKIP_LINE = 'node tests skipped:';

export default async function* skipNote(source) {
  const skipped = [];
  let failed = false;
  for await (const event of source) {
    if (event.type === 'test:fail') failed = true;
    else if (event.type === 'test:pass' && event.data.skip !== undefined) {
      const why = typeof event.data.skip === 'string' ? ` (${event.data.skip})` : '';
      skipped.push(`${event.data.name}${why}`);
    }
  }
  if (skipped.length > 0 && !failed) yield `\n${NODE_SKIP_LINE} ${skipped.join('; ')}\n`;
}
