// The emoji mode's tabs: the recent emoji (only when there are any) and the
// eight categories, each with its tab icon and label; the lists themselves
// are generated (`emoji_lists.js`).
import { t } from '../i18n/translate.js';
import { EMOJI_LISTS } from './emoji_lists.js';

const CATEGORIES = [
  { id: 'smileys', icon: '😀', label: t('İfadeler') },
  { id: 'people', icon: '👍', label: t('İnsanlar') },
  { id: 'hearts', icon: '❤️', label: t('Kalpler') },
  { id: 'nature', icon: '🐶', label: t('Hayvanlar ve doğa') },
  { id: 'food', icon: '🍔', label: t('Yiyecek') },
  { id: 'activity', icon: '⚽', label: t('Etkinlik ve seyahat') },
  { id: 'objects', icon: '💡', label: t('Nesneler') },
  { id: 'symbols', icon: '✅', label: t('Semboller') },
];

export const EMOJI_TABS = CATEGORIES.map((tab) => ({ ...tab, emoji: EMOJI_LISTS[tab.id].split(' ') }));
export const RECENT_TAB_ID = 'recent';
const RECENT_TAB = { id: RECENT_TAB_ID, icon: '🕘', label: t('Son kullanılanlar') };

/** The tabs shown with `recent` (the recent emoji, newest first), each with its emoji. */
export function emojiTabs(recent) {
  return recent.length ? [{ ...RECENT_TAB, emoji: recent }, ...EMOJI_TABS] : EMOJI_TABS;
}

/** The tab the emoji mode opens on. */
export const openingTab = (recent) => (recent.length ? RECENT_TAB_ID : 'smileys');
