import { beforeEach, describe, expect, it } from 'vitest';
import { api, COMMANDS, PAGE_COMMANDS, RAW_COMMANDS, UNCALLED_COMMANDS } from '../../src/api/commands.js';
import { useTransport } from '../../src/api/transport.js';
import { createFakeTransport } from '../support/fake_transport.js';
import { commandTableProblems } from '../../tools/command_table_check.js';
// The dispatcher's table as the back end registers it (names, argument keys,
// raw headers, pages); the front end must reach every command it offers the page.
import backend from './backend_commands.json';

const FRONT = { commands: COMMANDS, raw: RAW_COMMANDS, uncalled: UNCALLED_COMMANDS, pages: PAGE_COMMANDS };
const bare = (key) => key.replace(/[?]$/, '');
const RAW = { setAvatarBytes: 'set_avatar_bytes', sendFileBytes: 'send_file_bytes', sendVoice: 'send_file_bytes', stickerAdd: 'sticker_add', stickerBuiltin: 'sticker_builtin' };
const camel = (name) => name.replace(/_([a-z])/g, (_, c) => c.toUpperCase());

let fake;
beforeEach(() => {
  fake = createFakeTransport(new Proxy({}, { has: () => true, get: () => null }));
  useTransport(fake);
});

describe('command table', () => {
  it('agrees with the back end on every command', () => {
    expect(commandTableProblems(backend, FRONT)).toEqual([]);
  });

  it('has one method per page command, plus the voice method', () => {
    const pageCommands = backend.filter((c) => !UNCALLED_COMMANDS.includes(c.name));
    const methods = pageCommands.flatMap((c) => (c.headers ? Object.keys(RAW).filter((m) => RAW[m] === c.name) : [camel(c.name)]));
    expect(Object.keys(api).sort()).toEqual(methods.sort());
    for (const method of methods) expect(api[method], method).toBeTypeOf('function');
  });

  it('sends exactly the keys the back end reads, in its order', async () => {
    for (const command of backend.filter((c) => !c.headers && COMMANDS[c.name])) {
      fake.calls.length = 0;
      const entry = COMMANDS[command.name];
      const params = Array.isArray(entry) ? entry : entry.params;
      await api[camel(command.name)](...params.map((_, i) => `v${i}`));
      const [call] = fake.calls;
      expect(call.cmd).toBe(command.name);
      expect(call.args === undefined ? [] : Object.keys(call.args), command.name).toEqual(command.keys.map(bare));
    }
  });

  it.each([
    ['messages with the conversation alone', () => api.messages('c1'), { conv: 'c1', before: null, limit: null, ch: null }],
    ['send_message defaults', () => api.sendMessage('c1', 'hi'), { conv: 'c1', body: 'hi', replyTo: null, story: null, ch: null, x: null }],
    ['vote defaults to not closing', () => api.vote('m1', [0]), { id: 'm1', choices: [0], close: false }],
    ['send_files defaults', () => api.sendFiles('c1', ['/a']), { conv: 'c1', paths: ['/a'], once: false, caption: null, ch: null }],
    ['scheduled_list of every conversation', () => api.scheduledList(), { conv: null }],
    [
      'schedule_message moves `at` last',
      () => api.scheduleMessage('c1', 'b', 99),
      { conv: 'c1', body: 'b', replyTo: null, ch: null, x: null, at: 99 },
    ],
    ['a given false stays false', () => api.clearChat('c1', false, true), { conv: 'c1', everyone: false, remove: true }],
  ])('%s', async (_, call, args) => {
    await call();
    expect(fake.calls[0].args).toEqual(args);
    expect(Object.keys(fake.calls[0].args)).toEqual(Object.keys(args));
  });

  it('sends no argument object to a command without keys', async () => {
    await api.appState();
    expect(fake.calls[0]).toEqual({ cmd: 'app_state', args: undefined });
  });
});

describe('the check against the back end', () => {
  const back = [
    { name: 'messages', keys: ['conv', 'before?'], pages: ['main'] },
    { name: 'set_avatar_bytes', keys: [], headers: ['x-group'], pages: ['main'] },
    { name: 'call_window_top', keys: ['on'], pages: ['main', 'kamera'] },
  ];
  const front = (over = {}) => ({
    commands: { messages: ['conv', 'before?'], call_window_top: ['on'] },
    raw: { set_avatar_bytes: ['x-group'] },
    uncalled: [],
    pages: { kamera: ['call_window_top'] },
    ...over,
  });
  it.each([
    ['tables that agree', front(), []],
    ['a key the back end does not read', front({ commands: { messages: ['conv', 'after?'], call_window_top: ['on'] } }), ['messages: sends [conv,after], the back end reads [conv,before]']],
    ['keys out of order', front({ commands: { messages: ['before?', 'conv'], call_window_top: ['on'] } }), ['messages: sends [before,conv], the back end reads [conv,before]']],
    ['an optional key sent bare', front({ commands: { messages: ['conv', 'before'], call_window_top: ['on'] } }), ['messages: "before" is optional in the back end: write "before?"']],
    ['a required key sent as null', front({ commands: { messages: ['conv', 'before?'], call_window_top: ['on?'] } }), ['call_window_top: "on?" is required by the back end']],
    ['a default for an optional key', front({ commands: { messages: ['conv', 'before=0'], call_window_top: ['on'] } }), []],
    ['a command the back end lacks', front({ commands: { messages: ['conv', 'before?'], call_window_top: ['on'], gone: [] } }), ['gone: not in the back end\'s table']],
    ['a command the front end lacks', front({ commands: { messages: ['conv', 'before?'] } }), ['call_window_top: missing from the front end\'s table']],
    ['other raw headers', front({ raw: { set_avatar_bytes: ['x-conv'] } }), ['set_avatar_bytes: headers [x-conv], the back end reads [x-group]']],
    ['a page the back end refuses', front({ pages: { kamera: ['call_window_top', 'messages'] } }), ['messages: callable from [main,kamera], the back end lets [main]']],
    ['a page the back end lets in', front({ pages: { kamera: [] } }), ['call_window_top: callable from [main], the back end lets [main,kamera]']],
  ])('%s', (_, table, problems) => {
    expect(commandTableProblems(back, table)).toEqual(problems);
  });
});

describe('raw-body methods', () => {
  const bytes = new Uint8Array([1, 2, 3]);
  it.each([
    ['avatar without a group has no x-group', () => api.setAvatarBytes(bytes), 'set_avatar_bytes', {}],
    ['group avatar', () => api.setAvatarBytes(bytes, 'g_1'), 'set_avatar_bytes', { 'x-group': 'g_1' }],
    [
      'file name percent-encoded, extra headers after',
      () => api.sendFileBytes('c1', 'ödev notu 1.pdf', bytes, { 'x-once': '1' }),
      'send_file_bytes',
      { 'x-conv': 'c1', 'x-name': '%C3%B6dev%20notu%201.pdf', 'x-once': '1' },
    ],
    [
      'voice duration rounded to whole milliseconds',
      () => api.sendVoice('c1', bytes, 1234.6, 'AAEC'),
      'send_file_bytes',
      { 'x-conv': 'c1', 'x-name': 'sesli-mesaj.webm', 'x-voice-ms': '1235', 'x-wave': 'AAEC' },
    ],
    [
      'sticker target and name percent-encoded',
      () => api.stickerAdd('Paket Ş', 'a b', bytes),
      'sticker_add',
      { 'x-target': 'Paket%20%C5%9E', 'x-name': 'a%20b' },
    ],
    ['built-in sticker without a channel has no x-ch', () => api.stickerBuiltin('c1', 'k', bytes), 'sticker_builtin', { 'x-conv': 'c1', 'x-key': 'k' }],
    ['built-in sticker in the main channel has no x-ch', () => api.stickerBuiltin('c1', 'k', bytes, ''), 'sticker_builtin', { 'x-conv': 'c1', 'x-key': 'k' }],
    ['built-in sticker in a channel', () => api.stickerBuiltin('c1', 'k', bytes, 'ch2'), 'sticker_builtin', { 'x-conv': 'c1', 'x-key': 'k', 'x-ch': 'ch2' }],
  ])('%s', async (_, call, cmd, headers) => {
    await call();
    expect(fake.calls[0].cmd).toBe(cmd);
    expect(fake.calls[0].headers).toEqual(headers);
    expect(fake.calls[0].bytes).toEqual(bytes);
    expect(backend.find((c) => c.name === cmd).headers).toEqual(expect.arrayContaining(Object.keys(headers)));
  });

  it('takes an ArrayBuffer or a Blob as the body', async () => {
    await api.setAvatarBytes(new Uint8Array([7, 8]).buffer);
    await api.setAvatarBytes(new Blob([new Uint8Array([9])]));
    expect(fake.calls.map((c) => [...c.bytes])).toEqual([[7, 8], [9]]);
  });

  it('a rejection reaches the caller unchanged', async () => {
    useTransport(createFakeTransport({}));
    await expect(api.lookup('x')).rejects.toBe('Command lookup not found');
  });
});
