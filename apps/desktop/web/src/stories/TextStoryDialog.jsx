// "Yazı hikayesi": up to 700 characters on one of six colours, shared with
// the audience the story settings choose. The dialog stays open on failure.
import { useRef, useState } from 'preact/hooks';
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { DialogButtons } from '../ui/DialogButtons.jsx';
import { useFocusOnMount } from '../ui/focus_on_mount.js';
import { STORY_COLOURS, TEXT_MAX_CHARS, audienceWho } from './story_rules.js';

export default function TextStoryDialog({ onClose }) {
  const [text, setText] = useState('');
  const [colour, setColour] = useState(STORY_COLOURS[0]);
  const settings = useField(settingsStore, 's');
  const field = useRef(null);
  useFocusOnMount(field);

  const share = async () => {
    try {
      await api.postStoryText(text, colour);
    } catch (error) {
      mainStore.showToast(errorText(error));
      return;
    }
    onClose();
    mainStore.showToast(tr('Hikaye paylaşıldı'));
    await mainStore.loadStories();
  };

  return (
    <div class="text-story">
      <textarea
        ref={field}
        class="text-story-field"
        style={{ background: colour }}
        maxLength={TEXT_MAX_CHARS}
        placeholder={tr('Bir şeyler yaz…')}
        value={text}
        onInput={(event) => setText(event.currentTarget.value)}
      />
      <div class="story-swatches" role="radiogroup" aria-label={tr('Renk')}>
        {STORY_COLOURS.map((c) => (
          <button
            type="button"
            key={c}
            role="radio"
            aria-checked={c === colour}
            aria-label={c}
            class={c === colour ? 'story-swatch on' : 'story-swatch'}
            style={{ background: c }}
            onClick={() => setColour(c)}
          />
        ))}
      </div>
      <p class="field-note">{tr('Görecekler: {who} · 24 saat', { who: tr(audienceWho(settings)) })}</p>
      <DialogButtons label={tr('Paylaş')} disabled={!text.trim()} onConfirm={share} onCancel={onClose} />
    </div>
  );
}
