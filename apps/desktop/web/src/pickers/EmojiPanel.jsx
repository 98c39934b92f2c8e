// The emoji mode: the recent tab (when there are recent emoji) and the eight
// categories; a chosen emoji goes to the front of the recent ones and into
// the composer, and the picker stays open.
import { useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { emojiTabs, openingTab, RECENT_TAB_ID } from './emoji_tabs.js';
import { readRecent, rememberEmoji } from './recent_emoji.js';

export function EmojiPanel({ onPick }) {
  // The recent tab shows the list as it was when opened, so a pick does not move the grid under the pointer.
  const [recent, setRecent] = useState(readRecent);
  const [shownRecent, setShownRecent] = useState(recent);
  const [tab, setTab] = useState(() => openingTab(recent));
  const tabs = emojiTabs(recent).map((t) => (t.id === RECENT_TAB_ID ? { ...t, emoji: shownRecent } : t));
  const shown = tabs.find((t) => t.id === tab) ?? tabs[0];

  const choose = (id) => {
    if (id === RECENT_TAB_ID) setShownRecent(recent);
    setTab(id);
  };
  const pick = (emoji) => {
    setRecent(rememberEmoji(emoji));
    onPick(emoji);
  };

  return (
    <div class="emoji-panel">
      <div class="emoji-tabs" role="tablist">
        {tabs.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            aria-selected={t.id === shown.id}
            class={t.id === shown.id ? 'emoji-tab selected' : 'emoji-tab'}
            title={tr(t.label)}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => choose(t.id)}
          >
            {t.icon}
          </button>
        ))}
      </div>
      <div class="emoji-head">{tr(shown.label)}</div>
      <div class="emoji-grid" role="tabpanel">
        {shown.emoji.map((emoji) => (
          <button key={emoji} type="button" class="emoji-cell" onMouseDown={(event) => event.preventDefault()} onClick={() => pick(emoji)}>
            {emoji}
          </button>
        ))}
      </div>
    </div>
  );
}
