// The sticker and GIF panels as lines of known height (a section's head, a
// row of cells, a note), and which lines to draw for a scroll position: those
// in view and a margin around them, so a library of thousands costs what a
// screenful costs.
export const HEAD_PX = 30;
export const ROW_PX = 84;
const NOTE_LINE_PX = 18;
const NOTE_PAD_PX = 16;
const NOTE_CHARS_PER_LINE = 46;
export const MARGIN_PX = 2 * ROW_PX;

const noteHeight = (text) => NOTE_PAD_PX + NOTE_LINE_PX * Math.max(1, Math.ceil(text.length / NOTE_CHARS_PER_LINE));

/** The lines of `sections`, `columns` cells a row, each with its height and top. */
export function panelLines(sections, columns) {
  const lines = [];
  let top = 0;
  const add = (line) => {
    lines.push({ ...line, top });
    top += line.height;
  };
  for (const section of sections) {
    if (section.note) {
      add({ key: section.key, kind: 'note', section, height: noteHeight(section.note) });
      continue;
    }
    add({ key: section.key + '/head', kind: 'head', section, height: HEAD_PX });
    for (let at = 0; at < section.cells.length; at += columns) {
      add({ key: `${section.key}/${at}`, kind: 'cells', section, cells: section.cells.slice(at, at + columns), height: ROW_PX });
    }
  }
  return { lines, height: top };
}

/** The lines to draw ([from, to)) and the space above and below them. */
export function lineWindow({ lines, height }, scrollTop, viewHeight, margin = MARGIN_PX) {
  const low = Math.max(0, scrollTop) - margin;
  const high = Math.max(0, scrollTop) + Math.max(0, viewHeight) + margin;
  let from = 0;
  while (from < lines.length && lines[from].top + lines[from].height <= low) from++;
  let to = from;
  while (to < lines.length && lines[to].top < high) to++;
  const before = from < lines.length ? lines[from].top : height;
  const after = to < lines.length ? height - lines[to].top : 0;
  return { from, to, before, after };
}
