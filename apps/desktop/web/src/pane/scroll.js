// Where the message list goes after it is drawn, and when it asks for an
// older page.
export const NEAR_BOTTOM_PX = 80;
export const NEAR_TOP_PX = 120;

/**
 * 'bottom' to go to the end of the list, or 'anchor' to keep the item at the
 * view's top where it is. An older page put in front and an active
 * highlight hold the view; otherwise it follows the bottom when it was
 * within 80 px of it, or when the user's own message has just arrived.
 */
export function scrollMode({ atBottom, olderPage, newestOwn, lit }) {
  if (olderPage || lit) return 'anchor';
  return atBottom || newestOwn ? 'bottom' : 'anchor';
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
