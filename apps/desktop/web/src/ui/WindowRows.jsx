// Rows of a long list drawn only around what is in view: padding above and
// below stands for the rest, so a list of thousands costs what a screenful
// costs. Every row has the height of the first one drawn. Used by the chat
// list and by every dialog that lists conversations or people.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { rowWindow } from './window_rows.js';

/** The rows of `items` inside the scrolling element `scroller` (a ref), drawn by `renderRow` (which gives each its key). */
export function Rows({ items, scroller, renderRow }) {
  const block = useRef(null);
  const [view, setView] = useState({ top: 0, height: 0, row: 0 });

  const read = () => {
    const list = scroller.current;
    const own = block.current;
    if (!list || !own) return;
    const first = own.firstElementChild;
    const next = { top: list.scrollTop - own.offsetTop, height: list.clientHeight, row: first ? first.offsetHeight : 0 };
    setView((v) => (v.top === next.top && v.height === next.height && v.row === next.row ? v : next));
  };

  useEffect(() => {
    const list = scroller.current;
    let frame = 0;
    const later = () => {
      if (!frame) frame = requestAnimationFrame(() => ((frame = 0), read()));
    };
    list.addEventListener('scroll', later, { passive: true });
    window.addEventListener('resize', later);
    return () => {
      cancelAnimationFrame(frame);
      list.removeEventListener('scroll', later);
      window.removeEventListener('resize', later);
    };
  }, []);
  // A new look or list may change the row height or the block's place.
  useLayoutEffect(read);

  const { from, to } = rowWindow({ count: items.length, rowHeight: view.row, scrollTop: view.top, viewHeight: view.height });
  const row = view.row;
  return (
    <div ref={block} style={{ paddingTop: from * row + 'px', paddingBottom: (items.length - to) * row + 'px' }}>
      {items.slice(from, to).map(renderRow)}
    </div>
  );
}

/** A scrolling element of class `class` holding the windowed rows, then `children` (an empty-list note, say). */
export function WindowedList({ items, renderRow, class: className, children, ...rest }) {
  const scroller = useRef(null);
  return (
    <div ref={scroller} class={className} {...rest}>
      <Rows items={items} scroller={scroller} renderRow={renderRow} />
      {children}
    </div>
  );
}
