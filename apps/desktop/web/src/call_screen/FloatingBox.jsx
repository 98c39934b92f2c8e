// A box floating over its parent area (the mini call box, the own preview):
// dragged by the pointer, resized by its corner handle, its place kept in
// local storage as fractions of the free space so it follows the window.
import { useEffect, useRef, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { boxPlace, boxRect, readBoxPlace, resizeWidth } from './screen_rules.js';

const DRAG_PX = 4;

function parentSize(element) {
  const parent = element?.parentElement;
  return parent ? { width: parent.clientWidth, height: parent.clientHeight } : { width: innerWidth, height: innerHeight };
}

function store(kind, place) {
  try {
    localStorage.setItem(kind.key, JSON.stringify(place));
  } catch {
    // Not kept: the box is back at its place after a reload.
  }
}

/** `kind` is one of `BOXES`; `onClick` runs for a press released without a drag. */
export function FloatingBox({ kind, className = '', onClick, children }) {
  const ref = useRef(null);
  const [place, setPlace] = useState(() => readBoxPlace(localStorage, kind.key, kind.fallback));
  const [parent, setParent] = useState({ width: innerWidth, height: innerHeight });

  useEffect(() => {
    const measure = () => setParent(parentSize(ref.current));
    measure();
    addEventListener('resize', measure);
    return () => removeEventListener('resize', measure);
  }, []);

  const rect = boxRect(place, kind, parent);

  const follow = (event, move) => {
    const start = { x: event.clientX, y: event.clientY, rect };
    const target = event.currentTarget;
    target.setPointerCapture?.(event.pointerId);
    let moved = false;
    let last = place;
    const onMove = (e) => {
      const dx = e.clientX - start.x;
      const dy = e.clientY - start.y;
      if (!moved && Math.hypot(dx, dy) <= DRAG_PX) return;
      moved = true;
      last = move(start.rect, dx, dy);
      setPlace(last);
    };
    const onUp = () => {
      target.removeEventListener('pointermove', onMove);
      target.removeEventListener('pointerup', onUp);
      target.removeEventListener('pointercancel', onUp);
      if (moved) store(kind, last);
      else if (move === dragTo) onClick?.();
    };
    target.addEventListener('pointermove', onMove);
    target.addEventListener('pointerup', onUp);
    target.addEventListener('pointercancel', onUp);
  };

  const dragTo = (from, dx, dy) => boxPlace({ ...from, left: from.left + dx, top: from.top + dy }, parent);
  const resizeTo = (from, dx) => {
    const width = resizeWidth(from.width + dx, kind, parent);
    return boxPlace({ ...from, width, height: width / kind.ratio }, parent);
  };

  return (
    <div
      ref={ref}
      class={'floating-box ' + className}
      style={{ left: rect.left + 'px', top: rect.top + 'px', width: rect.width + 'px', height: rect.height + 'px' }}
      onPointerDown={(event) => {
        if (event.button !== 0 || event.target.closest('button')) return;
        follow(event, dragTo);
      }}
    >
      {children}
      <button
        type="button"
        class="box-resize"
        title={tr('Boyutlandır')}
        onPointerDown={(event) => {
          event.stopPropagation();
          follow(event, resizeTo);
        }}
      />
    </div>
  );
}
