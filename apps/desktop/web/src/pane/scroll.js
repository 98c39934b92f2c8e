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

/**
 * How near the top an older page is put in front: two views, and at least
 * 120 px. The page is fetched ahead, so taking it early costs nothing, and
 * it is in place before the scroll gets to the top: a scroll that reached
 * the top would lose the rest of its way there.
 */
export const nearTopPx = (viewPx) => Math.max(NEAR_TOP_PX, 2 * viewPx);
export const isNearTop = (el) => el.scrollTop <= nearTopPx(el.clientHeight);

/**
 * How far to jump at once before a smooth scroll to a highlight `offset` px
 * from the middle of a view `client` px high: a far one comes to within one
 * view, so that the smooth part is short and what is drawn on the way cannot
 * move its goal by much.
 */
export const jumpCloser = (offset, client) => (Math.abs(offset) > client ? offset - Math.sign(offset) * client : 0);
