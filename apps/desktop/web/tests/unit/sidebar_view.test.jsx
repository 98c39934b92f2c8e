import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pickerCandidates } from '../../src/sidebar/ContactPicker.jsx';
import { createFakeTransport, startupAnswers } from '../support/fake_transport.js';
import { contact } from '../support/views.js';

// The sidebar in the shell over a fake back end; fresh modules per test.
let root;
let fake;
let stores;

async function mount({ convs = [], settings = {}, dialogs = [] } = {}) {
  fake = createFakeTransport({
    ...startupAnswers(),
    app_state: { userId: 'ME', registered: true, conn: 'online' },
    get_settings: settings,
    set_settings: null,
    conversations: convs,
    messages: [],
  });
  vi.resetModules();
  (await import('../../src/api/transport.js')).useTransport(fake);
  const { registerDialog } = await import('../../src/ui/dialogs.js');
  dialogs.forEach((name) => registerDialog(name, { title: 'x', component: () => null }));
  const { mainStore } = await import('../../src/store/main_store.js');
  const { settingsStore } = await import('../../src/store/settings_store.js');
  const { sidebarStore } = await import('../../src/sidebar/sidebar.js');
  const { menuStore } = await import('../../src/ui/menu_store.js');
  stores = { mainStore, settingsStore, sidebarStore, menuStore };
  const { default: App } = await import('../../src/app/App.jsx');
  root = document.createElement('div');
  document.body.append(root);
  await act(async () => render(<App />, root));
  await act(() => vi.advanceTimersByTimeAsync(0));
}

const q = (selector) => root.querySelector(selector);
const all = (selector) => [...root.querySelectorAll(selector)];
const byText = (text, selector = 'button') => all(selector).find((b) => b.textContent.trim() === text);
const rows = () => all('.chat-row').map((r) => r.dataset.conv);
const click = (el) => act(() => el.click());
const type = (input, value) =>
  act(() => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
const savedSettings = () => fake.callsOf('set_settings').map((c) => c.args.settings);

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  act(() => render(null, root));
  root.remove();
  vi.useRealTimers();
});

const CONVS = [
  contact('ayse', { name: 'Ayşe', lastTs: 30, lastBody: 'selam' }),
  contact('aile', { name: 'Aile', lastTs: 20, group: { members: [] }, unread: 2 }),
  contact('eski', { name: 'Eski', lastTs: 10, archived: true, unread: 1 }),
];

describe('sidebar', () => {
  it('lists, filters and opens the archive', async () => {
    await mount({ convs: CONVS });
    expect(rows()).toEqual(['ayse', 'aile']);
    await click(byText('Gruplar'));
    expect(rows()).toEqual(['aile']);
    await click(byText('Kişiler'));
    expect(rows()).toEqual(['ayse']);
    await click(byText('Tümü'));
    expect(q('.archived-count').textContent).toBe('1');
    await click(q('.archived-row'));
    expect(rows()).toEqual(['eski']);
    expect(q('.chips')).toBeNull();
    await click(byText('Arşivlenmiş sohbetler'));
    expect(rows()).toEqual(['ayse', 'aile']);
  });

  it('says why the list is empty', async () => {
    await mount({ convs: [contact('g', { name: 'G', lastTs: 5, group: {} })] });
    await click(byText('Kişiler'));
    expect(q('.empty-list').textContent).toBe('Henüz birebir sohbetin yok');
    await click(byText('Okunmamış'));
    expect(q('.empty-list').textContent).toBe('Okunmamış sohbet yok 🎉');
    await type(q('.search-field input'), 'zzz');
    expect(q('.empty-list').textContent).toBe('Sonuç yok');
  });

  it('redraws a row from a "contact" event', async () => {
    await mount({ convs: CONVS });
    await act(() => fake.emit('contact', { ...CONVS[0], unread: 150, lastTs: 40 }));
    expect(q('[data-conv="ayse"] .badge.count').textContent).toBe('99+');
  });

  it('offers a ready update; a failing install is a toast', async () => {
    await mount();
    expect(q('.update-banner')).toBeNull();
    fake.answers.install_update = () => {
      throw 'kurulacak güncelleme yok';
    };
    await act(() => fake.emit('update', { phase: 'ready', version: '1.4.0' }));
    expect(q('.update-banner').textContent).toContain('Sürüm 1.4.0 · birkaç saniye sürer');
    await click(byText('Güncelle'));
    expect(q('.toast').textContent).toBe('Güncelleniyor… Lumbrio birkaç saniye içinde yeni sürümle açılacak');
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(fake.callsOf('install_update')).toHaveLength(1);
    expect(q('.toast').textContent).toBe('kurulacak güncelleme yok');
  });

  it('shows the header buttons of the dialogs the window registers', async () => {
    await mount();
    expect(all('.sidebar-head .icon-btn').map((b) => b.title)).toEqual(['Yeni grup', 'Yeni sohbet (Ctrl+N)', 'Ayarlar (Ctrl+,)']);
  });

  it('a double click on the handle saves the default width', async () => {
    await mount({ settings: { look: { sidebarW: 500, avatar: 100 } } });
    expect(document.documentElement.style.getPropertyValue('--conv-avatar')).toBe('72px');
    await act(() => q('.width-handle').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(savedSettings().at(-1).look).toMatchObject({ sidebarW: 380, avatar: 72 });
    expect(document.documentElement.style.getPropertyValue('--sidebar-w')).toBe('380px');
  });

  it('makes, edits and deletes a folder through the settings', async () => {
    const kept = { id: 'eskiklas', name: 'Eski', people: true, exclude: ['ayse'], renk: 'mor' };
    await mount({ convs: CONVS, settings: { folders: [kept, 'bozuk'] } });
    await click(q('.chip.add'));
    expect(q('.dialog-title').textContent).toBe('Yeni klasör');
    const save = byText('Kaydet');
    await type(q('.folder-dialog input.text'), '  Ailem ve dostlar, uzun bir ad  ');
    expect(save.disabled).toBe(true);
    expect(all('.pick-row').map((r) => r.dataset.conv)).toEqual(['ayse', 'aile', 'eski']);
    await click(q('.pick-row[data-conv="aile"]'));
    expect(q('.folder-dialog').textContent).toContain('Sohbet seç (1)');
    expect(save.disabled).toBe(false);
    await click(save);
    await act(() => vi.advanceTimersByTimeAsync(0));
    const [first, made] = savedSettings().at(-1).folders;
    expect(first).toMatchObject(kept);
    expect(made).toMatchObject({ name: 'Ailem ve dostlar, uzun b', include: ['aile'], exclude: [] });
    expect(made.id).toMatch(/^[0-9a-z]{8}$/);
    expect(q('.folder-dialog')).toBeNull();

    await click(byText('Ailem ve dostlar, uzun b'));
    expect(rows()).toEqual(['aile']);
    const chip = byText('Ailem ve dostlar, uzun b');
    await act(() => chip.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5, clientY: 5 })));
    const items = stores.menuStore.get().menu.items;
    expect(items.map((i) => i.label)).toEqual(['Klasörü düzenle', 'Klasörü sil']);
    await act(() => items[1].onClick());
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(savedSettings().at(-1).folders).toEqual([{ ...kept, groups: false, unread: false, include: [] }]);
    expect(stores.sidebarStore.get().filter).toBe('all');
  });
});

describe('contact picker', () => {
  const convs = new Map(
    [
      contact('ME', { name: 'Ben', lastTs: 99 }),
      contact('bloklu', { name: 'Bloklu', lastTs: 90, blocked: true }),
      contact('grup', { name: 'Grup', lastTs: 80, group: {} }),
      contact('haric', { name: 'Hariç', lastTs: 70 }),
      contact('isimsiz', { name: null, lastTs: 0 }),
      contact('zeynep', { name: 'Zeynep', lastTs: 0 }),
      contact('ali', { name: 'Ali', lastTs: 0 }),
      contact('ISIK1234', { name: 'Işık', lastTs: 50 }),
    ].map((c) => [c.userId, c]),
  );
  it('offers unblocked people other than oneself and the excluded, with a message or a name', () => {
    const { shown } = pickerCandidates(convs, 'ME', ['haric'], '');
    expect(shown.map((c) => c.userId)).toEqual(['ISIK1234', 'ali', 'zeynep']);
  });

  it('searches folded names and ids', () => {
    expect(pickerCandidates(convs, 'ME', [], 'ışı').shown.map((c) => c.userId)).toEqual(['ISIK1234']);
    expect(pickerCandidates(convs, 'ME', [], 'k12').shown.map((c) => c.userId)).toEqual(['ISIK1234']);
    const none = pickerCandidates(convs, 'ME', [], 'yok');
    expect([none.shown.length, none.offered.length]).toEqual([0, 4]);
  });
});
