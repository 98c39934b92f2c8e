// Chat folders as the settings record keeps them. The back end stores any
// JSON there, so reading is defensive: a value that is not a list means no
// folders, entries without a text id and name are skipped, and lists that
// are not lists are empty. Keys we do not know are kept through a save.
import { isUnread } from '../store/conversation_marks.js';

export const NAME_MAX = 24;
const ID_LENGTH = 8;
const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

const textList = (value) => (Array.isArray(value) ? value.filter((x) => typeof x === 'string') : []);

export function readFolders(value) {
  if (!Array.isArray(value)) return [];
  return value
    .filter((f) => f && typeof f === 'object' && typeof f.id === 'string' && typeof f.name === 'string')
    .map((f) => ({
      ...f,
      people: f.people === true,
      groups: f.groups === true,
      unread: f.unread === true,
      include: textList(f.include),
      exclude: textList(f.exclude),
    }));
}


/** Whether conversation `view` belongs to `folder` while `openId` is open. */
export function inFolder(folder, view, openId) {
  const id = view.userId;
  if (folder.exclude.includes(id)) return false;
  const group = !!view.group;
  if (!folder.include.includes(id) && !(folder.people && !group) && !(folder.groups && group)) return false;
  if (folder.unread && !isUnread(view) && id !== openId) return false;
  return true;
}

/** The first `NAME_MAX` code points of the trimmed name. */
export const cutName = (name) => [...(name ?? '').trim()].slice(0, NAME_MAX).join('');

export const canSave = (draft) => cutName(draft.name) !== '' && (draft.people || draft.groups || draft.include.length > 0);

/** A fresh id: 8 base-36 characters from the secure random source, unlike any in `taken`. */
export function newFolderId(taken, random = (bytes) => crypto.getRandomValues(bytes)) {
  const used = new Set(taken);
  for (;;) {
    let id = '';
    while (id.length < ID_LENGTH) {
      for (const byte of random(new Uint8Array(ID_LENGTH))) {
        // 252 is the largest multiple of 36 in a byte: no digit is more likely.
        if (byte < 252 && id.length < ID_LENGTH) id += BASE36[byte % 36];
      }
    }
    if (!used.has(id)) return id;
  }
}

/**
 * The folder list after saving `draft` (name, people, groups, unread, include)
 * over `editing` (null for a new folder).
 */
export function withSaved(folders, editing, draft, random) {
  const folder = {
    ...(editing ?? {}),
    id: editing?.id ?? newFolderId(folders.map((f) => f.id), random),
    name: cutName(draft.name),
    people: !!draft.people,
    groups: !!draft.groups,
    unread: !!draft.unread,
    include: [...draft.include],
    exclude: editing ? [...editing.exclude] : [],
  };
  const index = editing ? folders.findIndex((f) => f.id === editing.id) : -1;
  if (index < 0) return [...folders, folder];
  const next = [...folders];
  next[index] = folder;
  return next;
}

export const withoutFolder = (folders, id) => folders.filter((f) => f.id !== id);
