// Focus for a layer drawn over the window: the layer itself takes the focus
// when it shows (no button is pressed by a stray Enter), Tab stays inside,
// and the focus goes back when it leaves.
import { useEffect } from 'preact/hooks';

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea, [tabindex]:not([tabindex="-1"])';

export function useTrapFocus(ref) {
  useEffect(() => {
    const layer = ref.current;
    if (!layer) return undefined;
    const before = document.activeElement;
    const inside = () => [...layer.querySelectorAll(FOCUSABLE)];
    layer.focus();
    const onKey = (event) => {
      if (event.key !== 'Tab') return;
      const items = inside();
      if (!items.length) return;
      const first = items[0];
      const last = items[items.length - 1];
      if (event.shiftKey && document.activeElement === first) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && document.activeElement === last) {
        event.preventDefault();
        first.focus();
      } else if (!layer.contains(document.activeElement)) {
        event.preventDefault();
        first.focus();
      }
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      if (before?.isConnected) before.focus();
    };
  }, [ref]);
}
