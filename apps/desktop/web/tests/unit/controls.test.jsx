import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import { ChatPane, paneSlots } from '../../src/pane/ChatPane.jsx';
import { Welcome } from '../../src/pane/Welcome.jsx';
import { fillMenuSlot, messageMenuItems } from '../../src/rows/message_menu.js';
import { MessageRow } from '../../src/rows/MessageRow.jsx';
import { readView } from '../../src/rows/read_view.js';
import { SelectionBar, selectionSlots } from '../../src/rows/SelectionBar.jsx';
import { initialMainState, mainStore } from '../../src/store/main_store.js';
import { registerDialog } from '../../src/ui/dialogs.js';
import { closeMenu, menuStore } from '../../src/ui/menu_store.js';
import { createFakeTransport } from '../support/fake_transport.js';
import { contact, msg } from '../support/views.js';

// Every control whose work belongs to a screen of its own: shown only once
// that screen has registered its dialog or filled its slot.
let root;
beforeEach(() => {
  useTransport(createFakeTransport({ app_state: { userId: 'ME' }, messages: [] }));
  mainStore.set(initialMainState());
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(() => {
  act(() => render(null, root));
  act(closeMenu);
  root.remove();
});

const draw = (node) => act(() => render(node, root));
const has = (selector) => root.querySelector(selector) !== null;
const buttonTexts = () => [...root.querySelectorAll('button')].map((b) => b.textContent.trim());
const dialog = (name) => () => registerDialog(name, { title: name, component: () => null });
function slot(object, key) {
  return () => {
    object[key] = () => {};
    return () => {
      object[key] = null;
    };
  };
}
function openChat(conv) {
  mainStore.set({ active: conv.userId, convs: new Map([[conv.userId, conv]]), msgs: new Map([[conv.userId, []]]) });
  draw(<ChatPane />);
}
const group = (extra) => contact('g', { group: { members: [{ user: 'ME', admin: false }], left: false, ...extra } });

const CONTROLS = [
  [
    '"Sil…" in the message menu',
    () => fillMenuSlot('delete', () => [{ onClick() {} }]),
    () => messageMenuItems({ m: readView(msg('a', 1)), raw: msg('a', 1), conv: contact('c1'), ownId: 'ME' }).some((i) => i.label === 'Sil…'),
  ],
  [
    "the call line's menu",
    () => fillMenuSlot('delete', () => [{ onClick() {} }]),
    () => {
      draw(<MessageRow msg={msg('a', 1, { kind: 'call', body: 'Giden sesli arama' })} conv={contact('c1')} first last ownId="ME" convs={new Map()} />);
      act(() => root.querySelector('.call-line').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 3, clientY: 4 })));
      return menuStore.get().menu !== null;
    },
  ],
  [
    'the selection bar\'s "Sil"',
    slot(selectionSlots, 'deleteMessages'),
    () => {
      draw(<SelectionBar ids={['a']} msgs={[msg('a', 1)]} conv={contact('c1')} />);
      return buttonTexts().includes('Sil');
    },
  ],
  [
    'the footer\'s "Engeli kaldır"',
    slot(paneSlots, 'unblock'),
    () => {
      openChat(contact('c1', { blocked: true }));
      return buttonTexts().includes('Engeli kaldır');
    },
  ],
  [
    'the footer\'s "Grubu sil"',
    slot(paneSlots, 'deleteGroup'),
    () => {
      openChat(group({ left: true }));
      return buttonTexts().includes('Grubu sil');
    },
  ],
  ['the welcome\'s "Yeni sohbet"', dialog('new'), () => (draw(<Welcome />), buttonTexts().some((t) => t.startsWith('Yeni sohbet')))],
  ['the welcome\'s "Yeni grup"', dialog('newgroup'), () => (draw(<Welcome />), buttonTexts().includes('Yeni grup'))],
  ['the welcome\'s "Hikaye paylaş"', dialog('story-text'), () => (draw(<Welcome />), buttonTexts().includes('Hikaye paylaş'))],
  ["the header's avatar and title", dialog('contact'), () => (openChat(contact('c1')), has('button.header-who'))],
  ['the rules pin', dialog('contact'), () => (openChat(group({ rules: 'Saygı', rulesPinned: true })), has('button.pin-bar'))],
  ['the safety bar', dialog('safety'), () => (openChat(contact('c1', { keysChanged: true })), has('.safety-bar'))],
];

describe('controls of screens still to come', () => {
  it.each(CONTROLS)('%s: hidden until registered, then shown', (_, register, shown) => {
    expect(shown()).toBe(false);
    const unregister = register();
    act(closeMenu);
    expect(shown()).toBe(true);
    unregister();
  });

  it('the rules pin still shows the rules, as text, before the contact dialog exists', () => {
    openChat(group({ rules: 'Saygı\nikinci satır', rulesPinned: true }));
    expect(root.querySelector('div.pin-bar').textContent).toContain('Saygı');
  });
});
