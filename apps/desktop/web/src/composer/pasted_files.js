// Files on the clipboard become media-composer seeds, as dropped files do. A
// screenshot comes without a name of its own (or as the engine's
// "image.png"): it is named for the moment it was pasted.

/** The name a pasted file is sent under. */
export function pastedName(file, now) {
  const own = file.name ?? '';
  if (own && own !== 'image.png') return own;
  const sub = (file.type ?? '').split('/')[1] || 'png';
  return `ekran-goruntusu-${now}.${sub}`;
}

/** The files a paste carries (none for text). */
export function pastedFiles(clipboard) {
  if (!clipboard) return [];
  const files = [...(clipboard.files ?? [])];
  if (files.length) return files;
  // Some sources give their pictures only as items.
  return [...(clipboard.items ?? [])].filter((item) => item.kind === 'file').map((item) => item.getAsFile()).filter(Boolean);
}

/** {name, bytes} seeds of `files`, read whole. */
export const pastedSeeds = (files, now) =>
  Promise.all(files.map(async (file) => ({ name: pastedName(file, now), bytes: new Uint8Array(await file.arrayBuffer()) })));
