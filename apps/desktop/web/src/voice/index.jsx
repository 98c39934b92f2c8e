// Plugs voice messages into the chat: the composer's microphone button,
// which puts the recorder in the footer's place, and the player in rows.
import { h } from 'preact';
import { composerSlots } from '../composer/composer_slots.js';
import { tr } from '../i18n/translate.js';
import { setContent } from '../rows/content.jsx';
import { VoicePlayer } from './VoicePlayer.jsx';
import { VoiceRecorder } from './VoiceRecorder.jsx';

setContent('voice', VoicePlayer);

composerSlots.voice = (doors) =>
  h(
    'button',
    {
      type: 'button',
      class: 'send-button voice-button',
      title: tr('Sesli mesaj kaydet'),
      onMouseDown: (event) => event.preventDefault(),
      onClick: () => doors.takeOver(h(VoiceRecorder, { conv: doors.conv.userId, onDone: () => doors.takeOver(null) })),
    },
    '🎤',
  );
