// Which parts of the message list are drawn, in blocks of ten minutes of
// messages. A long history draws only the newest blocks that fill the view,
// the block holding a highlight, the blocks an older page just put in front
// of the view, and every block that has come near the view; the others stand in as
// placeholders of estimated height until they do. A drawn block stays drawn,
// so the view never loses what it has shown.
const ROW_PX = 56;
const SEPARATOR_PX = 44;

/** The height a block of rows is expected to take before it is drawn. */
export const blockEstimate = (block) => block.rows.length * ROW_PX;

/** The same for a whole day section with its separator. */
export const sectionEstimate = (section) => section.blocks.reduce((sum, b) => sum + blockEstimate(b), SEPARATOR_PX);

/** How far beyond the view a placeholder counts as near (the observer's margin). */
export const NEAR_MARGIN = '100% 0px';

const holds = (block, id) => block.rows.some((r) => r.m.id === id);

/**
 * Adds to `drawn` (a Set of block keys) what must be drawn now: the newest
 * blocks up to twice `viewPx` of estimated height, the block holding `lit`,
 * and with `frontTo` as much again from the block holding that id backwards.
 * Answers the keys of the sections holding the newest and the front blocks:
 * they are laid out at once, as the scrolling rules measure them right away.
 */
export function addDrawn(drawn, sections, { viewPx, lit = null, frontTo = null }) {
  const blocks = sections.flatMap((section) => section.blocks.map((block) => ({ section, block })));
  const live = new Set();
  const fillBack = (end) => {
    let filled = 0;
    for (let i = end; i >= 0 && filled < 2 * viewPx; i--) {
      drawn.add(blocks[i].block.key);
      live.add(blocks[i].section.key);
      filled += blockEstimate(blocks[i].block);
    }
  };
  fillBack(blocks.length - 1);
  const at = (id) => blocks.findIndex((b) => holds(b.block, id));
  if (lit !== null && at(lit) >= 0) drawn.add(blocks[at(lit)].block.key);
  if (frontTo !== null) fillBack(at(frontTo));
  return live;
}
