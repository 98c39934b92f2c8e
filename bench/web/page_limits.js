// Every wait on a benchmark's page ends: Playwright's own waits get a limit,
// and so does each script run in the page (which Playwright would wait on
// for ever), each failing with what it was waiting for.
import { within } from '../../apps/desktop/web/tests/browser/harness.js';

export const PAGE_WAIT_MS = 120_000;

/** `page` with its waits limited to `ms`; `label` names it in the errors. */
export function limitPage(page, label, ms = PAGE_WAIT_MS) {
  if (page.benchLimited) return page;
  page.benchLimited = true;
  page.setDefaultTimeout(ms);
  const evaluate = page.evaluate.bind(page);
  page.evaluate = (fn, arg) => within(evaluate(fn, arg), `${label}: ${fn.name || 'a script'} in the page`, ms);
  return page;
}
