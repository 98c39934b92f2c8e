// Draws a component into a fresh element of the test document.
import { render } from 'preact';
import { act } from 'preact/test-utils';

/** The element `node` was drawn into. */
export function mount(node) {
  const root = document.createElement('div');
  document.body.append(root);
  act(() => render(node, root));
  return root;
}
