import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS } from '../../src/api/default_settings.js';
import { useTransport } from '../../src/api/transport.js';
import { barHeading } from '../../src/composer/compose_bar.js';
import { Composer } from '../../src/composer/Composer.jsx';
import { forgetDrafts } from '../../src/composer/drafts.js';
import { pastedName } from '../../src/composer/pasted_files.js';
import { mentionPresent, mentionQuery } from '../../src/composer/mentions.js';
import { COMPOSER_MAX_CHARS, codePoints, fitEdit } from '../../src/composer/text_limit.js';
import { initialMainState, mainStore } from '../../src/store/main_store.js';
import { settingsStore } from '../../src/store/settings_store.js';
import { createFakeTransport } from '../support/fake_transport.js';
import { contact, msg } from '../support/views.js';

const peer = contact('c1', { name: 'Ayşe' });
const group = contact('g1', {
  name: 'Aile',
  group: { members: [{ user: 'ME' }, { user: 'ali' }, { user: 'alp' }, { user: 'zeynep' }] },
});
const convs = new Map([
  ['c1', peer],
  ['g1', group],
  ['ali', contact('ali', { name: 'Ali  Veli' })],
  ['alp', contact('alp', { name: 'Alp' })],
  ['zeynep', contact('zeynep', { name: 'Zeynep' })],
]);

let root;
let fake;
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const field = () => root.querySelector('textarea');
const toast = () => mainStore.get().toast;

async function mount(conv = peer, msgs = []) {
  mainStore.set({ convs, active: conv.userId, msgs: new Map([[conv.userId, msgs]]) });
  act(() => render(<Composer key={conv.userId} conv={conv} />, root));
  await settle();
}

/** The field's text becomes `value`, with the caret at its end, as typing or a paste does it. */
function type(value) {
  act(() => {
    const el = field();
    el.value = value;
    el.setSelectionRange(value.length, value.length);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

function press(key, extra = {}) {
  act(() => {
    field().dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...extra }));
  });
}

const sentArgs = () => fake.callsOf('send_message').map((c) => c.args);
const sentView = ({ conv, body }) => msg('n' + body.length, 99, { conv, body, fromMe: true, status: 'sending' });

beforeEach(async () => {
  vi.useFakeTimers();
  root = document.createElement('div');
  document.body.append(root);
  fake = createFakeTransport({ app_state: { userId: 'ME' }, send_typing: null, send_message: sentView, link_preview: null });
  useTransport(fake);
  mainStore.set(initialMainState());
  forgetDrafts();
  await mainStore.refreshApp();
  settingsStore.set({ s: DEFAULT_SETTINGS });
});
afterEach(() => {
  act(() => render(null, root));
  root.remove();
  vi.useRealTimers();
});

describe('typing notices', () => {
  it('notifies at the start, then at most every 3 s, and at once after a send', async () => {
    await mount();
    const notices = () => fake.callsOf('send_typing').length;
    type('M');
    expect(notices()).toBe(1);
    for (let i = 0; i < 3; i++) {
      await act(() => vi.advanceTimersByTimeAsync(1000));
      type('Me'.repeat(i + 1));
    }
    expect(notices()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    type('Merhaba');
    expect(notices()).toBe(2);
    type('   ');
    press('Enter');
    type('Merhaba');
    press('Enter');
    await settle();
    type('S');
    expect(notices()).toBe(3);
    expect(fake.callsOf('send_typing')[0].args).toEqual({ conv: 'c1' });
  });
});

describe('sending', () => {
  it('sends the trimmed text with Enter, but not with Shift, while composing or when blank', async () => {
    await mount();
    type('   ');
    press('Enter');
    type(' selam ');
    press('Enter', { shiftKey: true });
    press('Enter', { isComposing: true });
    expect(sentArgs()).toEqual([]);
    press('Enter');
    await settle();
    expect(sentArgs()).toEqual([{ conv: 'c1', body: 'selam', replyTo: null, story: null, ch: null, x: null }]);
    expect(field().value).toBe('');
  });

  it('takes 16000 astral characters and puts them back when the back end refuses them', async () => {
    fake.answers.send_message = () => Promise.reject('mesaj çok uzun');
    await mount();
    const full = '😀'.repeat(COMPOSER_MAX_CHARS);
    type(full + '😀😀');
    expect(field().value).toBe(full);
    press('Enter');
    expect(field().value).toBe('');
    await settle();
    expect(field().value).toBe(full);
    expect(toast()).toBe('mesaj çok uzun');
  });

  it('keeps the reply of a failed send and drops it with Escape', async () => {
    fake.answers.send_message = () => Promise.reject('bağlantı yok');
    await mount(peer, [msg('a', 1, { body: 'soru' })]);
    act(() => mainStore.setReply(mainStore.get().msgs.get('c1')[0]));
    expect(root.querySelector('.compose-bar').textContent).toContain('Ayşe kişisine yanıt');
    expect(root.querySelector('.compose-bar').textContent).toContain('soru');
    type('cevap');
    press('Enter');
    await settle();
    expect(sentArgs()[0].replyTo).toBe('a');
    expect(mainStore.get().replyTo?.id).toBe('a');
    press('Escape');
    expect(mainStore.get().replyTo).toBe(null);
    expect(root.querySelector('.compose-bar')).toBe(null);
  });
});

describe('the field limit', () => {
  it.each([
    ['a fitting edit is kept as it is', 'ab', 'abc', 3, { text: 'abc', caret: null }],
    ['a paste in the middle is cut, the text around it stays', 'ab', 'aXYZb', 4, { text: 'aXYb', caret: 3 }],
    ['an astral character is never split', 'a', 'a😀😀', 2, { text: 'a😀', caret: 3 }],
    ['nothing more fits', 'ab', 'aXb', 2, { text: 'ab', caret: 1 }],
  ])('%s', (_, before, after, max, expected) => {
    expect(fitEdit(before, after, max)).toEqual(expected);
  });

  it('counts code points', () => {
    expect(codePoints('ç😀a')).toBe(3);
  });
});

describe('pasting', () => {
  const paste = (clipboardData) => {
    const event = new Event('paste', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'clipboardData', { value: clipboardData });
    act(() => {
      field().dispatchEvent(event);
    });
    return event;
  };

  it.each([
    ['a file keeps its own name', { name: 'rapor.pdf', type: 'application/pdf' }, 'rapor.pdf'],
    ['a screenshot is named for the moment', { name: 'image.png', type: 'image/png' }, 'ekran-goruntusu-1700.png'],
    ['a nameless picture takes its type', { name: '', type: 'image/jpeg' }, 'ekran-goruntusu-1700.jpeg'],
    ['a nameless file of no type is a png', { name: '', type: '' }, 'ekran-goruntusu-1700.png'],
  ])('%s', (_, file, name) => {
    expect(pastedName(file, 1700)).toBe(name);
  });

  it('opens the media composer with the pasted files, and leaves a text paste to the field', async () => {
    await mount();
    mainStore.attachMediaComposer();
    const shot = new File([new Uint8Array([1, 2, 3])], 'image.png', { type: 'image/png' });
    const pdf = new File([new Uint8Array([4])], 'rapor.pdf', { type: 'application/pdf' });
    const taken = paste({ files: [shot, pdf], items: [] });
    await settle();
    expect(taken.defaultPrevented).toBe(true);
    const { media } = mainStore.get();
    expect(media.conv).toBe('c1');
    expect(media.seeds.map((seed) => seed.name)).toEqual([expect.stringMatching(/^ekran-goruntusu-\d+\.png$/), 'rapor.pdf']);
    expect([...media.seeds[0].bytes]).toEqual([1, 2, 3]);
    mainStore.closeMedia();
    const text = paste({ files: [], items: [{ kind: 'string', getAsFile: () => null }] });
    expect(text.defaultPrevented).toBe(false);
    expect(mainStore.get().media).toBe(null);
  });
});

describe('editing', () => {
  const own = (id, ts, extra = {}) => msg(id, ts, { fromMe: true, body: 'eski ' + id, ...extra });

  it('Arrow Up in an empty field edits the newest own text that is not deleted', async () => {
    await mount(peer, [own('a', 1), own('b', 2), own('c', 3, { deleted: true }), msg('d', 4), own('e', 5, { kind: 'system' })]);
    type('x');
    press('ArrowUp');
    expect(mainStore.get().editing).toBe(null);
    type('');
    press('ArrowUp');
    expect(mainStore.get().editing?.id).toBe('b');
    expect(field().value).toBe('eski b');
    expect(field().placeholder).toBe('Mesajı düzenle');
    expect(root.querySelector('.compose-bar').textContent).toContain('Mesajı düzenle');
  });

  it('Arrow Up does nothing without an own text', async () => {
    await mount(peer, [msg('d', 4)]);
    press('ArrowUp');
    expect(mainStore.get().editing).toBe(null);
    expect(root.querySelector('.compose-bar')).toBe(null);
  });

  it('sends nothing for an edit that only adds end spaces', async () => {
    fake.answers.edit_message = ({ id, body }) => own(id, 2, { body, edited: true });
    await mount(peer, [own('b', 2)]);
    press('ArrowUp');
    type('eski b   ');
    press('Enter');
    await settle();
    expect(fake.callsOf('edit_message')).toEqual([]);
    press('ArrowUp');
    type('yeni b ');
    press('Enter');
    await settle();
    expect(fake.callsOf('edit_message').map((c) => c.args)).toEqual([{ id: 'b', body: 'yeni b' }]);
  });

  it.each([
    ['a save', () => press('Enter')],
    ['Escape', () => press('Escape')],
    ['the bar button', () => act(() => root.querySelector('.compose-bar button').click())],
  ])('gives the draft back after %s', async (_, end) => {
    fake.answers.edit_message = ({ id, body }) => own(id, 2, { body });
    await mount(peer, [own('b', 2)]);
    type('yarım kalan taslak');
    act(() => mainStore.setEditing(mainStore.get().msgs.get('c1')[0]));
    expect(field().value).toBe('eski b');
    type('eski b düzeltildi');
    end();
    await settle();
    expect(mainStore.get().editing).toBe(null);
    expect(field().value).toBe('yarım kalan taslak');
    expect(field().placeholder).toBe('Mesaj yaz');
  });

  it('goes through start, change, a failed save, a retry and cancel without losing the edited text', async () => {
    let refuse = true;
    fake.answers.edit_message = ({ id, body }) => (refuse ? Promise.reject('mesaj yok') : own(id, 2, { body, edited: true }));
    await mount(peer, [own('b', 2)]);
    const bar = () => root.querySelector('.compose-bar');
    const barError = () => root.querySelector('.compose-bar-error')?.textContent ?? null;
    const steps = [
      ['start', () => type('taslak'), () => act(() => mainStore.setEditing(mainStore.get().msgs.get('c1')[0])), 'eski b', true, null],
      ['change', null, () => type('eski b düzeltildi'), 'eski b düzeltildi', true, null],
      ['fail: the edit, its text and the reason stay', null, () => press('Enter'), 'eski b düzeltildi', true, 'mesaj yok'],
      ['a second failure', null, () => press('Enter'), 'eski b düzeltildi', true, 'mesaj yok'],
      ['cancel gives the draft back', null, () => press('Escape'), 'taslak', false, null],
      ['start again', null, () => act(() => mainStore.setEditing(mainStore.get().msgs.get('c1')[0])), 'eski b', true, null],
      ['change again', null, () => type('eski b son hali'), 'eski b son hali', true, null],
      ['fail again', null, () => press('Enter'), 'eski b son hali', true, 'mesaj yok'],
      ['retry that succeeds ends the edit', () => (refuse = false), () => press('Enter'), 'taslak', false, null],
    ];
    for (const [what, before, step, value, editing, error] of steps) {
      before?.();
      step();
      await settle();
      expect(field().value, what).toBe(value);
      expect(mainStore.get().editing !== null, what).toBe(editing);
      expect(bar() !== null, what).toBe(editing);
      expect(barError(), what).toBe(error);
    }
    expect(fake.callsOf('edit_message').map((c) => c.args.body)).toEqual(['eski b düzeltildi', 'eski b düzeltildi', 'eski b son hali', 'eski b son hali']);
    expect(mainStore.get().msgs.get('c1')[0].body).toBe('eski b son hali');
  });

  it('keeps a failed edit and its reason while the footer shows something else', async () => {
    fake.answers.edit_message = () => Promise.reject('mesaj yok');
    await mount(peer, [own('b', 2)]);
    act(() => mainStore.setEditing(mainStore.get().msgs.get('c1')[0]));
    type('eski b yeni');
    press('Enter');
    await settle();
    act(() => render(null, root));
    await mount(peer, mainStore.get().msgs.get('c1'));
    expect(field().value).toBe('eski b yeni');
    expect(root.querySelector('.compose-bar-error').textContent).toBe('mesaj yok');
  });

  it.each([
    ['an own message', { fromMe: true }, peer, 'Kendine yanıt'],
    ['Saved Messages', {}, contact('ME'), 'Kendine yanıt'],
    ['the peer', {}, peer, 'Ayşe kişisine yanıt'],
    ['a group member', { sender: 'alp' }, group, 'Alp kişisine yanıt'],
    ['an unknown group member', { sender: 'kim' }, group, 'Aile kişisine yanıt'],
  ])('heads a reply to %s', (_, extra, conv, heading) => {
    expect(barHeading(msg('a', 1, extra), false, conv, 'ME', convs)).toBe(heading);
  });
});

describe('drafts', () => {
  const own = (id, ts, extra = {}) => msg(id, ts, { fromMe: true, body: `eski ${id}`, ...extra });
  // The footer shows the selection bar or a notice instead, then the composer again.
  const away = async (conv = peer) => {
    act(() => render(null, root));
    await mount(conv, mainStore.get().msgs.get(conv.userId) ?? []);
  };

  it('keeps what was typed, and its mentions, while the footer shows something else', async () => {
    await mount(group);
    type('@alp');
    press('Enter');
    type(field().value + 'bak');
    await away(group);
    expect(field().value).toBe('@Alp bak');
    expect(document.activeElement).toBe(field());
    press('Enter');
    await settle();
    expect(sentArgs().at(-1)).toMatchObject({ body: '@Alp bak', x: { mentions: ['alp'] } });
    await away(group);
    expect(field().value).toBe('');
  });

  it('keeps an edit as it was left and the text put aside, and gives the text back when the edit ends', async () => {
    await mount(peer, [own('b', 2)]);
    type('yarım kalan taslak');
    act(() => mainStore.setEditing(mainStore.get().msgs.get('c1')[0]));
    type('eski b düzeltiliyor');
    await away();
    expect(field().value).toBe('eski b düzeltiliyor');
    expect(field().placeholder).toBe('Mesajı düzenle');
    press('Escape');
    expect(field().value).toBe('yarım kalan taslak');
  });

  it('keeps one draft per conversation, and an edit left by switching chats gives its text back', async () => {
    await mount(peer, [own('b', 2)]);
    type('Ayşe için');
    act(() => mainStore.setEditing(mainStore.get().msgs.get('c1')[0]));
    expect(field().value).toBe('eski b');
    // Opening another chat ends the edit.
    mainStore.set({ editing: null });
    await mount(group);
    expect(field().value).toBe('');
    type('grup için');
    await mount(peer, [own('b', 2)]);
    expect(field().value).toBe('Ayşe için');
    await mount(group);
    expect(field().value).toBe('grup için');
  });
});

describe('mentions', () => {
  const listed = () => [...root.querySelectorAll('.mention-item')].map((b) => b.textContent);
  const selected = () => root.querySelector('.mention-item.selected')?.textContent;

  it('offers other members by folded name, with "_" for spaces, and inserts the pick', async () => {
    await mount(group);
    type('selam @AL');
    expect(listed()).toEqual(['@Ali_Veli', '@Alp']);
    expect(selected()).toBe('@Ali_Veli');
    press('ArrowUp');
    expect(selected()).toBe('@Alp');
    press('ArrowDown');
    expect(selected()).toBe('@Ali_Veli');
    press('Enter');
    expect(field().value).toBe('selam @Ali_Veli ');
    expect(field().selectionStart).toBe(16);
    expect(listed()).toEqual([]);
    expect(sentArgs()).toEqual([]);
  });

  it('sends each mentioned member once and forgets a deleted one', async () => {
    await mount(group);
    type('@ali');
    press('Tab');
    type('@Ali_Veli @alp');
    press('Enter');
    type('@Ali_Veli @Alp selam @Ali_Veli!');
    press('Enter');
    await settle();
    type('@z');
    press('Enter');
    type('artık kimse yok');
    press('Enter');
    await settle();
    expect(sentArgs().map((a) => a.x)).toEqual([{ mentions: ['ali', 'alp'] }, null]);
  });

  it('offers nothing outside a group or in a left one', async () => {
    await mount(contact('g2', { group: { left: true, members: [{ user: 'ali' }] } }));
    type('@a');
    expect(listed()).toEqual([]);
  });

  it.each([
    ['after a letter: none', 'ali@', null],
    ['at the start: an empty one', '@', { query: '', at: 0 }],
    ['after a space', 'selam @', { query: '', at: 6 }],
    ['with letters, digits, "_" and "."', 'x @Çağrı_2.b', { query: 'Çağrı_2.b', at: 2 }],
    ['32 characters', '@' + 'a'.repeat(32), { query: 'a'.repeat(32), at: 0 }],
    ['33 characters: none', '@' + 'a'.repeat(33), null],
    ['a space ends it', '@ali veli', null],
  ])('finds the query %s', (_, text, expected) => {
    expect(mentionQuery(text, text.length)).toEqual(expected);
  });

  it.each([
    ['@Ali', true],
    ['selam @Ali, nasılsın', true],
    ['görüşürüz @Ali.', true],
    ['@Alice', false],
    ['@Ali_Veli', false],
    ['@Ali.veli', false],
    ['@Alice ve @Ali', true],
  ])('counts "@Ali" in %j: %s', (text, present) => {
    expect(mentionPresent(text, 'Ali')).toBe(present);
  });
});
