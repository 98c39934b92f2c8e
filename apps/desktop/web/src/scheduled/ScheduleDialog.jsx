// "Mesajı zamanla": a preset hands its time back at once; "Başka bir zaman"
// takes a time of the user's own, more than 30 s ahead.
import { useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import * as clock from '../store/clock.js';
import { useNow } from '../store/use_now.js';
import { formatWhen } from '../text/when.js';
import { DateTimeField } from '../ui/DateTimeField.jsx';
import { DialogButtons } from '../ui/DialogButtons.jsx';
import { DialogFrame } from '../ui/DialogFrame.jsx';
import { timePresets } from '../ui/time_presets.js';
import { canSchedule, otherTimeStart } from './schedule_rules.js';

// "Zamanla" turns off by itself as the chosen time comes too near.
const TICK_MS = 1000;

export function ScheduleDialog({ onPick, onClose }) {
  const [opened] = useState(clock.now);
  const now = useNow(TICK_MS);
  const [presets] = useState(() => timePresets(opened));
  const [at, setAt] = useState(() => otherTimeStart(opened));

  return (
    <DialogFrame title={tr('Mesajı zamanla')} onClose={onClose}>
      <div class="schedule-dialog">
        <div class="preset-list">
          {presets.map((preset) => (
            <button type="button" class="preset" key={preset.label} onClick={() => onPick(preset.at)}>
              <span>{preset.label}</span>
              <span class="preset-when">{formatWhen(preset.at)}</span>
            </button>
          ))}
        </div>
        <DateTimeField label={tr('Başka bir zaman')} start={otherTimeStart(opened)} min={opened} onChange={setAt} />
        <p class="field-note">
          {tr('Mesaj bu bilgisayarda bekler ve zamanı gelince gönderilir; Lumbrio açık (arka planda da olur) olmalı.')}
        </p>
        <DialogButtons
          label={tr('Zamanla')}
          disabled={!canSchedule(at, now)}
          onConfirm={() => (canSchedule(at, clock.now()) ? onPick(at) : undefined)}
          onCancel={onClose}
        />
      </div>
    </DialogFrame>
  );
}
