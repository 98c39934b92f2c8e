// What a poll is made of and how it counts: the dialog's option list and
// check, the card's results and the choice a click leads to.
export const QUESTION_MAX = 300;
export const OPTION_MAX = 100;
export const OPTIONS_MAX = 12;
const OPTIONS_MIN = 2;

export const blank = (text) => text.trim() === '';

/** The dialog's inputs after input `index` became `text`: typing into the last one adds an empty one. */
export function typedOption(options, index, text) {
  const next = options.map((old, i) => (i === index ? text : old));
  if (index === next.length - 1 && !blank(text) && next.length < OPTIONS_MAX) next.push('');
  return next;
}

/** Whether the inputs have remove buttons. */
export const removable = (options) => options.length > OPTIONS_MIN;

export function removedOption(options, index) {
  return removable(options) ? options.filter((_, i) => i !== index) : options;
}

export const emptyOptions = () => Array(OPTIONS_MIN).fill('');

/** What the dialog hands back ({body, x}), or null while "Gönder" stays disabled. */
export function pollDraft(question, options, multi) {
  const body = question.trim();
  const filled = options.map((o) => o.trim()).filter((o) => o !== '');
  if (!body || filled.length < OPTIONS_MIN) return null;
  return { body, x: { poll: { options: filled, multi } } };
}

/**
 * The card's numbers for poll message `m` (a read view) seen by `ownId`:
 * per option its count, percentage and voters; the user's own choices; and
 * whether results show.
 */
export function pollResults(m, ownId) {
  const ballots = Object.entries(m.votes);
  const voters = ballots.length;
  const options = m.x.poll.options.map((text, index) => {
    const by = ballots.filter(([, list]) => list.includes(index)).map(([user]) => user);
    return { text, index, count: by.length, by };
  });
  const total = options.reduce((sum, o) => sum + o.count, 0);
  for (const o of options) o.percent = total > 0 ? Math.round((o.count / Math.max(1, voters)) * 100) : 0;
  const mine = m.votes[ownId] ?? [];
  return { options, voters, mine, voted: mine.length > 0, shown: m.pollClosed || mine.length > 0 };
}

/** The choice list after clicking option `index`, given the user's current `mine`. */
export function nextChoice(mine, index, multi) {
  const chosen = mine.includes(index);
  if (multi) return chosen ? mine.filter((i) => i !== index) : [...mine, index].sort((a, b) => a - b);
  return chosen ? [] : [index];
}
