// Focus inside dialogs: an opening dialog takes the focus (its first field,
// else its first control), Tab and Shift+Tab go round inside the topmost one
// and never reach the window behind the overlay, and a closing one gives the
// focus back to what held it before it opened.
import { useLayoutEffect, useRef } from 'preact/hooks';

const CONTROLS = ['input', 'select', 'textarea', 'button', 'a[href]', '[tabindex]']
  .map((s) => `${s}:not([disabled]):not([tabindex="-1"]):not([type="hidden"])`)
  .join(', ');
const FIELDS = 'input:not([type="checkbox"]):not([type="radio"]), select, textarea';

const shown = (el) => !el.closest('[hidden], [inert]');

/** The controls of `box` that Tab stops at, in document order. */
export const tabStops = (box) => [...box.querySelectorAll(CONTROLS)].filter(shown);

/** What a dialog focuses first: its first field, else its first control outside the header, else any control. */
export function firstStop(box) {
  const stops = tabStops(box);
  const body = stops.filter((el) => !el.closest('.dialog-head'));
  return body.find((el) => el.matches(FIELDS)) ?? body[0] ?? stops[0] ?? null;
}

const traps = [];

document.addEventListener('keydown', (event) => {
  const trap = traps[traps.length - 1];
  if (event.key !== 'Tab' || event.defaultPrevented || !trap?.box()) return;
  const stops = tabStops(trap.box());
  const at = stops.indexOf(document.activeElement);
  const last = stops.length - 1;
  let next = null;
  if (at < 0) next = event.shiftKey ? stops[last] : stops[0];
  else if (event.shiftKey && at === 0) next = stops[last];
  else if (!event.shiftKey && at === last) next = stops[0];
  else return; // the browser's own step inside the dialog
  event.preventDefault();
  next?.focus();
});

/**
 * Keeps the focus in the dialog whose outermost element is `box` (a ref)
 * while the component is mounted; `initial` (a ref) is focused first
 * instead of the first field, unless a child already took the focus.
 */
export function useDialogFocus(box, initial = null) {
  // Read while rendering, before any child takes the focus.
  const opener = useRef(undefined);
  if (opener.current === undefined) opener.current = document.activeElement;
  useLayoutEffect(() => {
    const trap = { box: () => box.current };
    traps.push(trap);
    const el = box.current;
    if (el && !el.contains(document.activeElement)) (initial?.current ?? firstStop(el))?.focus();
    return () => {
      traps.splice(traps.indexOf(trap), 1);
      const back = opener.current;
      const now = document.activeElement;
      const lost = !now || now === document.body || !now.isConnected || !!el?.contains(now);
      if (lost && back?.isConnected && back !== document.body) back.focus({ preventScroll: true });
    };
  }, []);
}
