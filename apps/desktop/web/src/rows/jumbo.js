// Emoji-only texts drawn large: size 1 to 3 by their grapheme count.
const EMOJI_ONLY = /^[\p{Extended_Pictographic}\p{Emoji_Modifier}\p{Emoji_Component}\u200d\ufe0f\s]+$/u;
const KEYCAP_ONLY = /^[0-9#*\s]+$/;
const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/** 1, 2 or 3 for a short emoji-only text, else 0. */
export function jumboSize(text) {
  const trimmed = (text ?? '').trim();
  if (!trimmed || trimmed.length > 40 || !EMOJI_ONLY.test(trimmed) || KEYCAP_ONLY.test(trimmed)) return 0;
  let count = 0;
  for (const _ of segmenter.segment(trimmed.replace(/\s+/g, ''))) if (++count > 3) return 0;
  return count;
}
