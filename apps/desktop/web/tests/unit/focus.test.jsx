import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import { FolderDialog } from '../../src/folders/FolderDialog.jsx';
import { SearchBar } from '../../src/pane/Bars.jsx';
import { createChatSearch } from '../../src/pane/chat_search.js';
import { ContactPicker } from '../../src/sidebar/ContactPicker.jsx';
import { createFakeTransport } from '../support/fake_transport.js';
import { contact } from '../support/views.js';

// Fields that take the focus as they appear, while another element (the
// composer, say) still holds it.
let root;
let composer;
beforeEach(() => {
  useTransport(createFakeTransport({ search_messages: [] }));
  composer = document.createElement('textarea');
  root = document.createElement('div');
  document.body.append(composer, root);
  composer.focus();
});
afterEach(() => {
  act(() => render(null, root));
  root.remove();
  composer.remove();
});

const convs = new Map([['c1', contact('c1', { name: 'Ayşe', lastTs: 5 })]]);

describe('focus as a field appears', () => {
  it.each([
    ["the contact picker's search", () => <ContactPicker convs={convs} ownId="ME" picked={[]} onToggle={() => {}} />, 'Kişilerde ara'],
    ["the folder dialog's name", () => <FolderDialog folder={null} convs={convs} ownId="ME" onSave={() => {}} onDelete={() => {}} onClose={() => {}} />, 'ör. İş, Aile, Okul'],
    ['the in-chat search', () => <SearchBar conv={contact('c1')} search={createChatSearch()} now={0} />, 'Bu sohbette ara'],
  ])('%s', (_, draw, placeholder) => {
    act(() => render(draw(), root));
    expect(document.activeElement.placeholder).toBe(placeholder);
  });

  it('the in-chat search takes the focus back when asked again while open', () => {
    const search = createChatSearch();
    search.setOpen(true);
    act(() => render(<SearchBar conv={contact('c1')} search={search} now={0} />, root));
    composer.focus();
    act(() => search.show());
    expect(document.activeElement.placeholder).toBe('Bu sohbette ara');
    expect(search.get().open).toBe(true);
  });
});
