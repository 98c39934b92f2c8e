// Plugs the pickers into the chat: the composer's emoji button, how stickers
// and shared packs are drawn in rows, and the message menu's item that keeps
// a received picture as a sticker or a GIF.
import { h } from 'preact';
import { composerSlots } from '../composer/composer_slots.js';
import { tr } from '../i18n/translate.js';
import { setContent } from '../rows/content.jsx';
import { fillMenuSlot } from '../rows/message_menu.js';
import { EmojiButton } from './EmojiButton.jsx';
import { PackCard, StickerContent } from './RowContent.jsx';
import { saveFromMessage } from './sticker_actions.js';

composerSlots.emoji = (doors) => h(EmojiButton, { doors });
setContent('sticker', StickerContent);
setContent('pack', PackCard);

fillMenuSlot('stickerSave', ({ m }) => {
  const gif = m.file.mime === 'image/gif' && !m.file.sticker;
  return [
    {
      label: gif ? tr("GIF'lerime kaydet") : tr('Çıkartmalarıma kaydet'),
      onClick: () => saveFromMessage(m.id, gif ? 'gifs' : 'fav'),
    },
  ];
});
