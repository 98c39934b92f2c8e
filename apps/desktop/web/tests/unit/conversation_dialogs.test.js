import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import * as actions from '../../src/conversation_dialogs/actions.jsx';
import { chatMenuEntries, everyoneOffered, headerMenuEntries, MUTE_FOREVER, timerButtons, timerChoiceLabel } from '../../src/conversation_dialogs/dialog_rules.js';
import { initialMainState, mainStore } from '../../src/store/main_store.js';
import { menuStore } from '../../src/ui/menu_store.js';
import { createFakeTransport } from '../support/fake_transport.js';
import { contact, msg } from '../support/views.js';

const NOW = 1_700_000_000_000;
const group = (extra = {}, conv = {}) => contact('g_' + '1'.repeat(32), { group: { members: [{ user: 'ME', admin: false }], left: false, ...extra }, ...conv });
const labels = (entries) => entries.map((e) => e.label + (e.danger ? ' !' : ''));

describe('disappearing timer', () => {
  it.each([
    ['off lists every choice but "Kapalı"', 0, ['1 saat', '1 gün', '7 gün', '90 gün'], 'Kapalı'],
    ['one day leaves "1 gün" out', 86400, ['Kapalı', '1 saat', '7 gün', '90 gün'], '1 gün'],
    ['a value that is no choice lists all five and reads as a duration', 172800, ['Kapalı', '1 saat', '1 gün', '7 gün', '90 gün'], '2 gün'],
  ])('%s', (_, current, shown, label) => {
    const buttons = timerButtons(current);
    expect(buttons.map((b) => b.label)).toEqual(shown);
    expect(buttons.filter((b) => b.primary).map((b) => b.value)).toEqual(current === 86400 ? [] : [86400]);
    expect(timerChoiceLabel(current)).toBe(label);
  });
});

describe('"for everyone"', () => {
  const own = msg('a', 1, { fromMe: true });
  const theirs = msg('b', 2);
  it.each([
    ['own messages', [own], false, true],
    ['one of someone else among them', [own, theirs], false, false],
    ['someone else\'s, by a group admin', [own, theirs], true, true],
    ['one already deleted', [own, { ...own, id: 'c', deleted: true }], true, false],
    ['a call line', [{ ...own, kind: 'call' }], true, false],
    ['a system line', [{ ...own, kind: 'system' }], true, false],
    ['nothing chosen', [], true, false],
  ])('%s', (_, messages, admin, offered) => {
    expect(everyoneOffered(messages, admin)).toBe(offered);
  });
});

describe('conversation menus', () => {
  it.each([
    [
      'a plain one-to-one chat',
      contact('c1'),
      ['Sohbeti sabitle', 'Arşivle', 'Sessize al…', 'Okunmadı olarak işaretle', 'Sohbeti temizle…', 'Sohbeti sil… !', 'Engelle… !'],
    ],
    [
      'pinned, archived, muted, unread and blocked',
      contact('c1', { pinnedAt: 5, archived: true, mutedUntil: NOW + 1, unread: 2, blocked: true }),
      ['Sabitlemeyi kaldır', 'Arşivden çıkar', 'Sesi aç', 'Okundu olarak işaretle', 'Sohbeti temizle…', 'Sohbeti sil… !', 'Engeli kaldır'],
    ],
    ['a group', group(), ['Sohbeti sabitle', 'Arşivle', 'Sessize al…', 'Okunmadı olarak işaretle', 'Sohbeti temizle…', 'Gruptan çık… !']],
    ['a group left', group({ left: true }, { markedUnread: true }), ['Sohbeti sabitle', 'Arşivle', 'Sessize al…', 'Okundu olarak işaretle', 'Sohbeti temizle…', 'Grubu sil… !']],
  ])('the chat list: %s', (_, conv, expected) => {
    expect(labels(chatMenuEntries(conv, NOW))).toEqual(expected);
  });

  it.each([
    ['Saved Messages', contact('ME'), ['Kayıtlı mesajlarda ara', 'Tümünü temizle… !']],
    ['a group', group(), ['Grup bilgisi', 'Sohbette ara', 'Sessize al…', 'Kaybolan mesajlar…', 'Sohbeti temizle…', 'Gruptan çık… !']],
    [
      'a one-to-one chat',
      contact('c1'),
      ['Sohbette ara', 'Sessize al…', 'Kaybolan mesajlar…', 'Güvenlik numarası', 'Sohbeti temizle…', 'Sohbeti sil… !', 'Engelle… !'],
    ],
  ])('the header: %s', (_, conv, expected) => {
    expect(labels(headerMenuEntries(conv, 'ME', NOW, { info: true, safety: true }))).toEqual(expected);
  });
});

describe('conversation actions', () => {
  let fake;
  const asked = () => menuStore.get().confirm;
  // Answers the open question with the button labelled `label`, or cancels.
  const answer = async (label) => {
    await vi.waitFor(() => expect(asked()).not.toBeNull());
    const button = asked().buttons.find((b) => b.label === label);
    asked().resolve(label ? button.value : null);
  };
  beforeEach(() => {
    vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
    fake = createFakeTransport({
      set_contact: ({ conv, patch }) => contact(conv, { mutedUntil: patch.mutedUntil ?? 0, blocked: patch.blocked ?? false }),
      clear_chat: null,
      leave_group: null,
      delete_messages: null,
      set_disappear: ({ conv, secs }) => contact(conv, { disappear: secs }),
      mark_read: null,
    });
    useTransport(fake);
    mainStore.set(initialMainState());
  });
  afterEach(() => {
    asked()?.resolve(null);
    vi.useRealTimers();
  });

  it.each([
    ['mute', actions.toggleMute, contact('c1')],
    ['clear', actions.clearChat, contact('c1')],
    ['delete', actions.deleteChat, contact('c1')],
    ['block', actions.toggleBlock, contact('c1')],
    ['timer', actions.chooseTimer, contact('c1')],
    ['clear a group', actions.clearGroupChat, group()],
    ['leave', actions.leaveGroup, group()],
    ['delete a group left', actions.deleteGroup, group({ left: true })],
  ])('cancelling "%s" sends nothing and says nothing', async (_, action, conv) => {
    const done = action(conv);
    await answer(null);
    expect(await done).toBe(false);
    expect(fake.calls).toEqual([]);
    expect(mainStore.get().toast).toBeNull();
  });

  it('mutes until the chosen time; a muted chat is unmuted without asking', async () => {
    const done = actions.toggleMute(contact('c1'));
    await answer('Her zaman');
    await done;
    expect(fake.callsOf('set_contact')[0].args).toEqual({ conv: 'c1', patch: { mutedUntil: MUTE_FOREVER } });
    expect(mainStore.get().toast).toBe('Sessize alındı');
    const muted = mainStore.get().convs.get('c1');
    expect(labels(chatMenuEntries(muted, NOW))).toContain('Sesi aç');
    await actions.toggleMute(muted);
    expect(asked()).toBeNull();
    expect(fake.callsOf('set_contact')[1].args.patch).toEqual({ mutedUntil: 0 });
    expect(mainStore.get().toast).toBe('Sessiz mod kapatıldı');
  });

  it('deleting the open chat closes it before the command runs', async () => {
    mainStore.set({ active: 'c1' });
    fake.answers.clear_chat = () => {
      expect(mainStore.get().active).toBeNull();
      return null;
    };
    const done = actions.deleteChat(contact('c1'));
    await answer('Herkesten sil');
    await done;
    expect(fake.callsOf('clear_chat')[0].args).toEqual({ conv: 'c1', everyone: true, remove: true });
    expect(mainStore.get().toast).toBe('Sohbet silindi');
  });

  it('a failed command is a toast of its translated text', async () => {
    fake.answers.leave_group = () => {
      throw 'grup bulunamadı';
    };
    const done = actions.leaveGroup(group());
    await answer('Çık ve sil');
    expect(await done).toBe(false);
    expect(fake.callsOf('leave_group')[0].args).toEqual({ conv: group().userId, delete: true });
    expect(mainStore.get().toast).toBe('grup bulunamadı');
  });

  it('deleting a selection with someone else\'s message offers only "Benden sil" and drops them from the list', async () => {
    const list = [msg('a', 1, { fromMe: true }), msg('b', 2), msg('c', 3)];
    mainStore.set({ convs: new Map([['c1', contact('c1')]]), msgs: new Map([['c1', list]]) });
    const done = actions.deleteMessages('c1', ['a', 'b']);
    await vi.waitFor(() => expect(asked()).not.toBeNull());
    expect(asked().title).toBe('2 mesaj silinsin mi?');
    expect(asked().buttons.map((b) => b.label)).toEqual(['Benden sil']);
    await answer('Benden sil');
    expect(await done).toBe(true);
    expect(fake.callsOf('delete_messages')[0].args).toEqual({ conv: 'c1', ids: ['a', 'b'], everyone: false });
    expect(mainStore.get().msgs.get('c1').map((m) => m.id)).toEqual(['c']);
  });

  it('deleting own messages for everyone leaves them to the "msgupdate" events', async () => {
    const list = [msg('a', 1, { fromMe: true })];
    mainStore.set({ convs: new Map([['c1', contact('c1')]]), msgs: new Map([['c1', list]]) });
    const done = actions.deleteMessages('c1', ['a']);
    await answer('Herkesten sil');
    await done;
    expect(fake.callsOf('delete_messages')[0].args.everyone).toBe(true);
    expect(mainStore.get().msgs.get('c1')).toHaveLength(1);
  });
});
