// A round avatar: the picture when there is one, else initials on a hue
// taken from the id; a group icon for groups, a bookmark for the chat with
// oneself, and the online dot.
import { localeTag } from '../i18n/lang.js';
import { BOOKMARK, GROUP, Icon } from '../ui/icons.jsx';
import { usePicture } from './avatar_pictures.js';

const HUES = [262, 222, 190, 160, 32, 340, 290, 12, 200, 130];

export function hueOf(id) {
  let hash = 0;
  for (let i = 0; i < (id ?? '').length; i++) hash = (Math.imul(hash, 31) + id.charCodeAt(i)) >>> 0;
  return HUES[hash % HUES.length];
}

const firstLetter = (word) => word.match(/[\p{L}\p{N}]/u)?.[0] ?? '';

export function initials(name) {
  const text = (name ?? '').trim().replace(/^@/, '');
  const words = text.split(/\s+/).filter(Boolean);
  const letters = words.length >= 2 ? firstLetter(words[0]) + firstLetter(words[1]) : '';
  const chosen = letters || [...text].slice(0, 2).join('');
  return chosen.toLocaleUpperCase(localeTag);
}

export const gradientOf = (id) => {
  const h = hueOf(id);
  return `linear-gradient(135deg, hsl(${h}, 70%, 62%), hsl(${h + 28}, 65%, 48%))`;
};

/**
 * `user` null means the user's own picture; `saved` draws the chat with
 * oneself; `size` in px, or "list" for the chat list's size from the look.
 */
export function Avatar({ id, user = id, name, ver = null, size = 44, group = false, saved = false, online = false }) {
  const url = usePicture(user, saved ? null : ver);
  const listSize = size === 'list';
  const px = listSize ? 48 : size;
  const style = listSize ? {} : { width: px + 'px', height: px + 'px', fontSize: Math.round(px * 0.38) + 'px' };
  let inner;
  if (saved) {
    style.background = 'var(--grad)';
    inner = <Icon path={BOOKMARK} size={Math.round(px * 0.5)} />;
  } else if (url) {
    inner = <img src={url} alt="" draggable={false} />;
  } else {
    style.background = gradientOf(id);
    inner = group ? <Icon path={GROUP} size={Math.round(px * 0.5)} /> : initials(name);
  }
  const dot = listSize ? {} : { width: Math.round(px * 0.28) + 'px', height: Math.round(px * 0.28) + 'px' };
  return (
    <span class={listSize ? 'avatar list-size' : 'avatar'} style={style}>
      {inner}
      {online && <span class="online-dot" style={dot} />}
    </span>
  );
}
