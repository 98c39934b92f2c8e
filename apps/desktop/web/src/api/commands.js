// The command table: one method per back-end command, named in camelCase.
// Keys are listed in the order of the method's parameters: "key?" is sent as
// null when absent, "key=value" has that default (JSON). A method returns the
// command's promise unchanged: no state, no retries, no catching. The build
// holds this table to the back end's (tools/command_table_check.js).
import { toBytes } from '../bridge/bytes.js';
import { transport } from './transport.js';

export const COMMANDS = {
  // Account
  app_state: [],
  register: ['name', 'serverUrl'],
  logout: ['password'],
  login_account: ['query', 'password', 'serverUrl'],
  accounts_list: [],
  account_add: [],
  take_parked_calls: [],
  account_switch: ['profile'],
  account_discard: ['profile'],
  // Profile
  set_name: ['name'],
  set_username: ['username?'],
  lookup: ['query'],
  set_profile: ['name?', 'about?'],
  set_avatar: ['path'],
  remove_avatar: [],
  avatar_data: ['user?'],
  // Conversations
  conversations: [],
  open_conversation: ['userId', 'username?'],
  messages: ['conv', 'before?', 'limit?', 'ch?'],
  message_days: ['conv', 'ch?', 'offsetMin'],
  first_message_at: ['conv', 'ch?', 'ts'],
  mark_read: ['conv'],
  safety_number: ['conv'],
  send_typing: ['conv'],
  set_verified: ['conv', 'verified'],
  set_contact: ['conv', 'patch'],
  set_disappear: ['conv', 'secs'],
  clear_chat: ['conv', 'everyone', 'remove'],
  search_messages: ['conv', 'query'],
  search_all: ['query'],
  // Messages
  send_message: ['conv', 'body', 'replyTo?', 'story?', 'ch?', 'x?'],
  edit_message: ['id', 'body'],
  delete_messages: ['conv', 'ids', 'everyone'],
  forward_message: ['id', 'to'],
  react: ['id', 'emoji?'],
  vote: ['id', 'choices', 'close=false'],
  retry_message: ['id'],
  open_once: ['id'],
  download_file: ['id'],
  file_data: ['id'],
  open_file: ['id'],
  save_file: ['id', 'dest'],
  send_files: ['conv', 'paths', 'once=false', 'caption?', 'ch?'],
  read_local_file: ['path'],
  link_preview: ['url'],
  // Scheduling
  schedule_message: {
    params: ['conv', 'body', 'at', 'replyTo?', 'ch?', 'x?'],
    sendOrder: ['conv', 'body', 'replyTo', 'ch', 'x', 'at'],
  },
  scheduled_list: ['conv?'],
  scheduled_cancel: ['id'],
  scheduled_send_now: ['id'],
  reminder_cancel: ['id'],
  remind: ['id', 'at'],
  reminders_list: [],
  // Groups
  create_group: ['name', 'members'],
  update_group: ['conv', 'patch'],
  set_group_avatar: ['conv', 'path'],
  leave_group: ['conv', 'delete'],
  join_by_link: ['link'],
  deny_join: ['conv', 'user'],
  // Stories
  stories: [],
  post_story_file: ['path', 'caption?'],
  post_story_text: ['text', 'bg?'],
  story_data: ['id'],
  download_story: ['id'],
  view_story: ['id'],
  delete_story: ['id'],
  // Calls
  call_signal: ['peer', 'device?', 'callId', 'signal'],
  call_sync_own: ['callId', 'signal'],
  ice_servers: [],
  call_history: [],
  log_call: ['conv', 'body', 'fromMe', 'meta?'],
  delete_call_records: ['ids'],
  set_in_call: ['on'],
  call_window_open: ['video', 'ringing'],
  call_window_top: ['on'],
  call_window_compact: ['on', 'w', 'h', 'top'],
  call_window_focus: [],
  camera_window_close: [],
  camera_window_drag: [],
  main_window_focus: [],
  // Stickers
  sticker_lib: [],
  sticker_data: ['id'],
  sticker_remove: ['id'],
  pack_delete: ['id'],
  pack_install: ['id'],
  sticker_favorite: ['id', 'on'],
  sticker_rename: ['id', 'name'],
  sticker_send: ['conv', 'id', 'ch?'],
  sticker_save_from_message: ['id', 'target'],
  pack_share: ['conv', 'id'],
  // Device and app
  set_locked: ['locked'],
  open_link: ['url'],
  set_language: ['lang'],
  set_active: ['active'],
  apply_presence: [],
  get_settings: [],
  update_state: [],
  check_update: [],
  install_update: [],
  get_autostart: [],
  set_settings: ['settings'],
  set_autostart: ['on'],
  set_capture_protection: ['on'],
  // Dialogs (screens reach them through dialogs.js)
  dialog_open: ['title', 'filters?', 'multiple'],
  dialog_save: ['title', 'name?', 'filters?'],
  dialog_message: ['title', 'message'],
  dialog_confirm: ['title', 'message', 'ok?'],
};

// The raw-body commands with the `x-` headers each may carry.
export const RAW_COMMANDS = {
  set_avatar_bytes: ['x-group'],
  send_file_bytes: ['x-conv', 'x-name', 'x-voice-ms', 'x-wave', 'x-once', 'x-caption', 'x-ch'],
  sticker_add: ['x-target', 'x-name'],
  sticker_builtin: ['x-conv', 'x-key', 'x-ch'],
};

// The back end's commands that no page calls.
export const UNCALLED_COMMANDS = ['camera_window_open', 'camera_window_move'];

// What a page other than the main window's may call: the back end refuses it the rest.
export const PAGE_COMMANDS = {
  kamera: ['avatar_data', 'call_window_top', 'call_window_compact', 'camera_window_drag'],
};

const camel = (name) => name.replace(/_([a-z])/g, (_, letter) => letter.toUpperCase());

function parseKey(written) {
  if (written.endsWith('?')) return { key: written.slice(0, -1), fallback: null, optional: true };
  const eq = written.indexOf('=');
  if (eq > 0) return { key: written.slice(0, eq), fallback: JSON.parse(written.slice(eq + 1)), optional: true };
  return { key: written, optional: false };
}

function commandMethod(cmd, entry) {
  const params = (Array.isArray(entry) ? entry : entry.params).map(parseKey);
  const order = Array.isArray(entry) ? params.map((p) => p.key) : entry.sendOrder;
  if (params.length === 0) return () => transport().invoke(cmd);
  return (...values) => {
    const byKey = {};
    params.forEach((param, i) => {
      const value = values[i];
      byKey[param.key] = value === undefined && param.optional ? param.fallback : value;
    });
    const args = {};
    for (const key of order) args[key] = byKey[key];
    return transport().invoke(cmd, args);
  };
}

async function raw(cmd, bytes, headers) {
  return transport().invokeRaw(cmd, await toBytes(bytes), headers);
}

const uri = encodeURIComponent;

export const api = Object.fromEntries(Object.entries(COMMANDS).map(([cmd, entry]) => [camel(cmd), commandMethod(cmd, entry)]));

// Raw-body methods: the bytes are the body, the other arguments `x-` headers.
Object.assign(api, {
  setAvatarBytes: (bytes, group = null) => raw('set_avatar_bytes', bytes, group ? { 'x-group': group } : {}),
  sendFileBytes: (conv, name, bytes, extra = {}) =>
    raw('send_file_bytes', bytes, { 'x-conv': conv, 'x-name': uri(name), ...extra }),
  sendVoice: (conv, bytes, durationMs, wave, extra = {}) =>
    raw('send_file_bytes', bytes, {
      'x-conv': conv,
      'x-name': 'sesli-mesaj.webm',
      'x-voice-ms': String(Math.round(durationMs)),
      'x-wave': wave,
      ...extra,
    }),
  stickerAdd: (target, name, bytes) => raw('sticker_add', bytes, { 'x-target': uri(target), 'x-name': uri(name) }),
  stickerBuiltin: (conv, key, bytes, ch = null) =>
    raw('sticker_builtin', bytes, { 'x-conv': conv, 'x-key': key, ...(ch ? { 'x-ch': ch } : {}) }),
});
