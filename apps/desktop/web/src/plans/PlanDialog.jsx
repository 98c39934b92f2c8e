// "Görüşme planla": a title, a time and voice or video. It hands ({body, x})
// to `onSubmit` and leaves closing to it.
import { useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import * as clock from '../store/clock.js';
import { useNow } from '../store/use_now.js';
import { DateTimeField } from '../ui/DateTimeField.jsx';
import { DialogButtons } from '../ui/DialogButtons.jsx';
import { DialogFrame } from '../ui/DialogFrame.jsx';
import { TextField } from '../ui/TextField.jsx';
import { planDraft, planStart, TITLE_MAX } from './plan_rules.js';

// "Gönder" turns off by itself once the chosen time has come.
const TICK_MS = 1000;

export function PlanDialog({ onSubmit, onClose }) {
  const [opened] = useState(clock.now);
  const now = useNow(TICK_MS);
  const [title, setTitle] = useState('');
  const [at, setAt] = useState(() => planStart(opened));
  const [video, setVideo] = useState(true);
  const draft = planDraft(title, at, video, now);
  // Checked again at the click: the time may have passed while the dialog stood open.
  const submitNow = () => {
    const fresh = planDraft(title, at, video, clock.now());
    return fresh ? onSubmit(fresh) : undefined;
  };

  return (
    <DialogFrame title={tr('Görüşme planla')} onClose={onClose}>
      <div class="plan-dialog">
        <TextField
          label={tr('Başlık')}
          focused
          maxLength={TITLE_MAX}
          placeholder={tr('ör. Haftalık toplantı')}
          value={title}
          onInput={setTitle}
        />
        <DateTimeField label={tr('Zaman')} start={planStart(opened)} min={opened} onChange={setAt} />
        <div class="choice-row" role="radiogroup">
          {[
            [true, tr('Görüntülü')],
            [false, tr('Sesli')],
          ].map(([value, label]) => (
            <label class="check-row" key={label}>
              <input type="radio" name="plan-kind" checked={video === value} onChange={() => setVideo(value)} />
              <span>{label}</span>
            </label>
          ))}
        </div>
        <p class="field-note">{tr('Herkese zamanı gelince bildirim gider; kartın üstündeki düğmeyle katılınır.')}</p>
        <DialogButtons label={tr('Gönder')} disabled={!draft} onConfirm={() => submitNow()} onCancel={onClose} />
      </div>
    </DialogFrame>
  );
}
