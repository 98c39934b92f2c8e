// The one way a field takes the focus as it appears: through its ref once it
// is in the document. `autofocus` does nothing while another element (the
// composer, say) holds the focus, so typed keys would go there instead.
import { useLayoutEffect } from 'preact/hooks';

/** Focuses the element of `ref` when the component mounts, and again whenever `again` changes. */
export function useFocusOnMount(ref, again = null) {
  useLayoutEffect(() => {
    ref.current?.focus();
  }, [again]);
}
