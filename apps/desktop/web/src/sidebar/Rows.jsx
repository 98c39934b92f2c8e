// The chat list's rows, drawn only around what is in view: spacers above and
// below stand for the rest, so a long list costs what a screenful costs.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { rowWindow } from './window_rows.js';

export function Rows({ items, scroller, renderRow }) {
  const block = useRef(null);
  const [view, setView] = useState({ top: 0, height: 0, row: 0 });

  const read = () => {
    const list = scroller.current;
    const own = block.current;
    if (!list || !own) return;
    const first = own.querySelector('.chat-row');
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
