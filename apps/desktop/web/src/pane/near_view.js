// Tells the message list when a placeholder comes near its view: one
// observer per list, rooted at the scrolling list itself.
import { NEAR_MARGIN } from './day_window.js';

/** False where the page cannot observe intersections: there every block is drawn. */
export const canWatchNearView = () => typeof IntersectionObserver === 'function';

/**
 * `onNear(keys)` gets the `data-key` keys of watched elements that came near
 * the view of `root()`, the scrolling element.
 */
export function createNearWatch(root, onNear) {
  let observer = null;
  const seen = (entries) => {
    const keys = entries.filter((e) => e.isIntersecting).map((e) => e.target.dataset.key);
    if (keys.length > 0) onNear(keys);
  };
  return {
    watch(el) {
      observer ??= new IntersectionObserver(seen, { root: root(), rootMargin: NEAR_MARGIN });
      observer.observe(el);
    },
    unwatch(el) {
      observer?.unobserve(el);
    },
    stop() {
      observer?.disconnect();
      observer = null;
    },
  };
}
