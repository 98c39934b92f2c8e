// The page's judge against the shared folder of pictures, whose verdicts the
// back end's judge is held to as well.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { DRAW_MAX_PIXELS, judgePicture } from '../../src/pictures/picture_judge.js';

// The tests run from the web folder; the pictures stand at the top of the tree.
const FOLDER = join(process.cwd(), '../../../tests/pictures');
const rows = JSON.parse(readFileSync(join(FOLDER, 'verdicts.json'), 'utf8'));

describe('the picture judge', () => {
  it('gives every picture of the shared folder its verdict', () => {
    expect(rows.length).toBeGreaterThanOrEqual(20);
    for (const row of rows) {
      const judged = judgePicture(new Uint8Array(readFileSync(join(FOLDER, row.file))));
      expect({ verdict: judged.verdict, type: judged.type, width: judged.width, height: judged.height, frames: judged.frames }, `${row.file}: ${row.proves}`).toEqual({
        verdict: row.verdict,
        type: row.type,
        width: row.width,
        height: row.height,
        frames: row.frames,
      });
    }
  });

  it('bounds the drawing work as the back end does', () => {
    expect(DRAW_MAX_PIXELS).toBe(40_000_000);
    expect(judgePicture(new Uint8Array()).verdict).toBe('refuse');
    expect(judgePicture(null).type).toBe(null);
  });
});
