// A panel's scrolling list of sections drawn line by line, only the lines
// near the view (`panel_window.js`); the rest stand as padding.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { lineWindow, panelLines } from './panel_window.js';

/** `renderHead(section)` draws a section's head, `renderCell(cell, section)` one cell, `renderNote(section)` a note. */
export function PanelLines({ sections, columns, renderHead, renderCell, renderNote }) {
  const scroller = useRef(null);
  const [view, setView] = useState({ top: 0, height: 0 });
  const layout = useMemo(() => panelLines(sections, columns), [sections, columns]);

  const read = () => {
    const el = scroller.current;
    if (!el) return;
    setView((v) => (v.top === el.scrollTop && v.height === el.clientHeight ? v : { top: el.scrollTop, height: el.clientHeight }));
  };
  useLayoutEffect(read, [layout]);
  useEffect(() => {
    const el = scroller.current;
    let frame = 0;
    const later = () => {
      if (!frame) frame = requestAnimationFrame(() => ((frame = 0), read()));
    };
    el.addEventListener('scroll', later, { passive: true });
    return () => {
      cancelAnimationFrame(frame);
      el.removeEventListener('scroll', later);
    };
  }, []);

  const shown = lineWindow(layout, view.top, view.height);
  return (
    <div ref={scroller} class="panel-lines">
      <div style={{ paddingTop: `${shown.before}px`, paddingBottom: `${shown.after}px` }}>
        {layout.lines.slice(shown.from, shown.to).map((line) => (
          <div key={line.key} class={`panel-line ${line.kind}`} style={{ [line.kind === 'note' ? 'minHeight' : 'height']: `${line.height}px` }}>
            {line.kind === 'head' ? renderHead(line.section) : null}
            {line.kind === 'note' ? renderNote(line.section) : null}
            {line.kind === 'cells' ? line.cells.map((cell) => renderCell(cell, line.section)) : null}
          </div>
        ))}
      </div>
    </div>
  );
}
