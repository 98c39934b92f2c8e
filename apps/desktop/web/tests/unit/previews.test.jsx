import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS } from '../../src/api/default_settings.js';
import { useTransport } from '../../src/api/transport.js';
import { Composer } from '../../src/composer/Composer.jsx';
import { MessagePreview } from '../../src/previews/PreviewCard.jsx';
import { createPreviewState, PREVIEW_WAIT_MS } from '../../src/previews/preview_state.js';
import { readView } from '../../src/rows/read_view.js';
import { initialMainState, mainStore } from '../../src/store/main_store.js';
import { settingsStore } from '../../src/store/settings_store.js';
import { createFakeTransport, deferred } from '../support/fake_transport.js';
import { gifHeader, jpegHeader } from '../support/headers.js';
import { contact, msg } from '../support/views.js';

const PICTURE = btoa(String.fromCharCode(...jpegHeader(120, 90)));
const card = (url, title = 'Başlık ' + url) => ({ url, title, site: 'ornek.com', desc: 'Açıklama', image: PICTURE });
const wait = (ms) => vi.advanceTimersByTimeAsync(ms);

let fake;
beforeEach(() => {
  vi.useFakeTimers();
  fake = createFakeTransport({ link_preview: ({ url }) => card(url), send_typing: null });
  useTransport(fake);
  mainStore.set(initialMainState());
  settingsStore.set({ s: DEFAULT_SETTINGS });
});
afterEach(() => vi.useRealTimers());

const asked = () => fake.callsOf('link_preview').map((c) => c.args.url);

describe('preview while typing', () => {
  it('asks 700 ms after the link settles, without the closing bracket and full stop', async () => {
    const state = createPreviewState();
    state.update('bak (https://ornek.com/a).');
    await wait(PREVIEW_WAIT_MS - 1);
    expect(asked()).toEqual([]);
    await wait(1);
    expect(asked()).toEqual(['https://ornek.com/a']);
    expect(state.get().card).toEqual(card('https://ornek.com/a'));
  });

  it('asks only for the second link when the first changes within 700 ms', async () => {
    const state = createPreviewState();
    state.update('https://ornek.com/a');
    await wait(400);
    state.update('https://ornek.com/b');
    await wait(PREVIEW_WAIT_MS);
    expect(asked()).toEqual(['https://ornek.com/b']);
  });

  it('keeps a dismissed link away until a reset and sends only a link still in the text', async () => {
    const state = createPreviewState();
    state.update('https://ornek.com/a');
    await wait(PREVIEW_WAIT_MS);
    expect(state.forSend('https://ornek.com/a')).toEqual(card('https://ornek.com/a'));
    expect(state.forSend('bağlantı silindi')).toBe(null);
    state.dismiss();
    expect(state.get().card).toBe(null);
    state.update('https://ornek.com/a bak');
    await wait(PREVIEW_WAIT_MS);
    expect(asked()).toEqual(['https://ornek.com/a']);
    state.reset();
    state.update('https://ornek.com/a');
    await wait(PREVIEW_WAIT_MS);
    expect(asked()).toEqual(['https://ornek.com/a', 'https://ornek.com/a']);
    expect(state.get().card?.url).toBe('https://ornek.com/a');
  });

  it('ignores a late answer for an earlier link', async () => {
    const answers = { 'https://ornek.com/a': deferred(), 'https://ornek.com/b': deferred() };
    fake.answers.link_preview = ({ url }) => answers[url].promise;
    const state = createPreviewState();
    state.update('https://ornek.com/a');
    await wait(PREVIEW_WAIT_MS);
    state.update('https://ornek.com/b');
    await wait(PREVIEW_WAIT_MS);
    answers['https://ornek.com/b'].resolve(card('https://ornek.com/b'));
    await wait(0);
    answers['https://ornek.com/a'].resolve(card('https://ornek.com/a'));
    await wait(0);
    expect(state.get().card?.url).toBe('https://ornek.com/b');
    // Back to the first link: it is asked again, not taken as already fetched.
    state.update('https://ornek.com/a');
    await wait(PREVIEW_WAIT_MS);
    expect(asked()).toEqual(['https://ornek.com/a', 'https://ornek.com/b', 'https://ornek.com/a']);
  });

  it('shows no card for a failed answer and does not ask again', async () => {
    fake.answers.link_preview = () => Promise.reject('önizleme alınamadı');
    const state = createPreviewState();
    state.update('https://ornek.com/a');
    await wait(PREVIEW_WAIT_MS);
    state.update('https://ornek.com/a ');
    await wait(PREVIEW_WAIT_MS);
    expect(asked()).toEqual(['https://ornek.com/a']);
    expect(state.get().card).toBe(null);
  });
});

describe('cards', () => {
  let root;
  beforeEach(() => {
    root = document.createElement('div');
    document.body.append(root);
  });
  afterEach(() => {
    act(() => render(null, root));
    root.remove();
  });

  function type(value) {
    act(() => {
      const el = root.querySelector('textarea');
      el.value = value;
      el.dispatchEvent(new Event('input', { bubbles: true }));
    });
  }

  it('shows the compact card above the field, sends it, and drops it on remove', async () => {
    fake.answers.send_message = ({ body }) => msg('n', 9, { body, fromMe: true });
    mainStore.set({ active: 'c1', msgs: new Map([['c1', []]]) });
    act(() => render(<Composer conv={contact('c1')} />, root));
    type('bak https://ornek.com/a');
    await act(() => wait(PREVIEW_WAIT_MS));
    const shown = root.querySelector('.link-preview.compact');
    expect(shown.title).toBe('https://ornek.com/a');
    expect(shown.querySelector('img').src).toBe(`data:image/jpeg;base64,${PICTURE}`);
    act(() => root.querySelector('textarea').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await act(() => wait(0));
    expect(fake.callsOf('send_message')[0].args.x).toEqual({ preview: card('https://ornek.com/a') });

    type('yine https://ornek.com/a');
    await act(() => wait(PREVIEW_WAIT_MS));
    act(() => root.querySelector('[title="Önizlemeyi kaldır"]').click());
    expect(root.querySelector('.link-preview')).toBe(null);
    expect(asked()).toEqual(['https://ornek.com/a', 'https://ornek.com/a']);
  });

  it.each([
    ['previews are off', { linkPreviews: false }, false],
    ['a message is edited', {}, true],
  ])('asks nothing while %s', async (_, settings, editing) => {
    settingsStore.set({ s: { ...DEFAULT_SETTINGS, ...settings } });
    const own = msg('b', 2, { fromMe: true, body: 'eski' });
    mainStore.set({ active: 'c1', msgs: new Map([['c1', [own]]]), editing: editing ? own : null });
    act(() => render(<Composer conv={contact('c1')} />, root));
    type('https://ornek.com/a');
    await act(() => wait(PREVIEW_WAIT_MS * 2));
    expect(asked()).toEqual([]);
  });

  it('shows a message card only for a link of the body, and opens it on a click', async () => {
    const withPreview = (body, preview) => readView(msg('m', 1, { body, x: { preview } }));
    act(() => render(<MessagePreview m={withPreview('bak https://gizli.example/x', card('https://banka.example/giris'))} />, root));
    expect(root.querySelector('.link-preview')).toBe(null);

    fake.answers.open_link = () => Promise.reject('bu komut henüz desteklenmiyor');
    act(() => render(<MessagePreview m={withPreview('bak (https://ornek.com/a).', card('https://ornek.com/a'))} />, root));
    const shown = root.querySelector('.link-preview');
    expect(shown.title).toBe('https://ornek.com/a');
    expect(shown.textContent).toContain('Başlık https://ornek.com/a');
    act(() => shown.click());
    await act(() => wait(0));
    expect(fake.callsOf('open_link').map((c) => c.args)).toEqual([{ url: 'https://ornek.com/a' }]);
    expect(mainStore.get().toast).toBe('bu komut henüz desteklenmiyor');
  });

  it("draws a card's picture only when its bytes are a JPEG the judge lets draw", () => {
    const base64 = (bytes) => btoa(String.fromCharCode(...bytes));
    const rows = [
      [PICTURE, true, 'a JPEG'],
      [base64(gifHeader(6000, 6000, 200)), false, 'an animated GIF under a JPEG\'s name'],
      [base64(jpegHeader(40000, 40000)), false, 'a JPEG past the bound'],
      ['%%%', false, 'no base64'],
    ];
    for (const [image, drawn, why] of rows) {
      const m = readView(msg('m', 1, { body: 'https://ornek.com/a', x: { preview: { ...card('https://ornek.com/a'), image } } }));
      act(() => render(<MessagePreview m={m} />, root));
      expect(root.querySelector('.link-preview img') !== null, why).toBe(drawn);
    }
  });
});
