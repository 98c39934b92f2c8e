// "Anket oluştur": a question, two to twelve options and whether several may
// be chosen. It hands ({body, x}) to `onSubmit` and leaves closing to it.
import { useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { DialogButtons } from '../ui/DialogButtons.jsx';
import { DialogFrame } from '../ui/DialogFrame.jsx';
import { CLOSE, Icon } from '../ui/icons.jsx';
import { TextField } from '../ui/TextField.jsx';
import { emptyOptions, OPTION_MAX, pollDraft, QUESTION_MAX, removable, removedOption, typedOption } from './poll_rules.js';

export function PollDialog({ onSubmit, onClose }) {
  const [question, setQuestion] = useState('');
  const [options, setOptions] = useState(emptyOptions);
  const [multi, setMulti] = useState(false);
  const draft = pollDraft(question, options, multi);

  return (
    <DialogFrame title={tr('Anket oluştur')} onClose={onClose}>
      <div class="poll-dialog">
        <TextField
          label={tr('Soru')}
          focused
          maxLength={QUESTION_MAX}
          placeholder={tr('Ne sormak istersin?')}
          value={question}
          onInput={setQuestion}
        />
        <div class="field">
          <span class="field-label">{tr('Seçenekler')}</span>
          {options.map((option, i) => (
            <div class="poll-option-input" key={i}>
              <input
                class="text"
                maxLength={OPTION_MAX}
                placeholder={tr('Seçenek {n}', { n: i + 1 })}
                value={option}
                onInput={(event) => setOptions(typedOption(options, i, event.currentTarget.value))}
              />
              {removable(options) ? (
                <button type="button" class="icon-btn" title={tr('Kaldır')} onClick={() => setOptions(removedOption(options, i))}>
                  <Icon path={CLOSE} size={16} />
                </button>
              ) : null}
            </div>
          ))}
        </div>
        <label class="check-row">
          <input type="checkbox" checked={multi} onChange={(event) => setMulti(event.currentTarget.checked)} />
          <span>{tr('Birden çok seçenek seçilebilsin')}</span>
        </label>
        <p class="field-note">{tr('Oylar uçtan uca şifreli gider; sohbetteki herkes kimin neye oy verdiğini görebilir.')}</p>
        <DialogButtons label={tr('Gönder')} disabled={!draft} onConfirm={() => onSubmit(draft)} onCancel={onClose} />
      </div>
    </DialogFrame>
  );
}
