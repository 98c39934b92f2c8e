// Where the message list goes after its content changed, and when it asks for
// an older page.
export const NEAR_BOTTOM_PX = 80;
export const NEAR_TOP_PX = 120;

/**
 * The new scrollTop, or null to stay. `before`: {olderPage, height, top,
 * nearBottom} measured before the change; `now`: {height, client};
 * `newestOwn`: the newest message is the user's own; `lit`: a highlight is active.
 */
export function scrollAfterChange(before, now, newestOwn, lit) {
  if (before.olderPage) return before.top + (now.height - before.height);
  if (lit) return null;
  if (before.nearBottom || newestOwn) return Math.max(0, now.height - now.client);
  return null;
}

export const isNearBottom = (el) => el.scrollHeight - el.scrollTop - el.clientHeight <= NEAR_BOTTOM_PX;
export const isNearTop = (el) => el.scrollTop <= NEAR_TOP_PX;

/**
 * How far to jump at once before a smooth scroll to a highlight `offset` px
 * from the middle of a view `client` px high: a far one comes to within one
 * view, so that the smooth part is short and what is drawn on the way cannot
 * move its goal by much.
 */
export const jumpCloser = (offset, client) => (Math.abs(offset) > client ? offset - Math.sign(offset) * client : 0);
