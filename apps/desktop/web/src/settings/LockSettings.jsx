// The app lock in the privacy section: its idle minutes, locking now, and
// setting, changing or removing the password. Every change starts from the
// stored record, read again just before it is written.
import { useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { checkPassword, isLockRecord, makeLock } from '../store/lock_record.js';
import { lockStore } from '../lock/lock_store.js';
import { mainStore } from '../store/main_store.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { FIRST_LOCK_MINUTES, MINUTE_CHOICES, newPasswordProblem, withMinutes } from './lock_rules.js';

/** The form's submit (a spinner while busy) and its "Vazgeç". */
function FormButtons({ busy, label, danger = false, disabled = false, onCancel }) {
  return (
    <div class="row-buttons">
      <button type="submit" class={danger ? 'btn danger' : 'btn primary'} disabled={busy || disabled}>
        {busy ? <span class="spinner" /> : label}
      </button>
      <button type="button" onClick={onCancel}>
        {tr('Vazgeç')}
      </button>
    </div>
  );
}

function NewPassword({ hadLock, onDone }) {
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [problem, setProblem] = useState(null);
  const [busy, setBusy] = useState(false);
  const submit = async (event) => {
    event.preventDefault();
    if (busy) return;
    const found = newPasswordProblem(password, repeat);
    setProblem(found);
    if (found) return;
    setBusy(true);
    const stored = await settingsStore.changeLock(async (lock) =>
      makeLock(password, isLockRecord(lock) && typeof lock.minutes === 'number' ? lock.minutes : FIRST_LOCK_MINUTES),
    );
    setBusy(false);
    if (!stored) return;
    mainStore.showToast(hadLock ? tr('Parola değiştirildi') : tr('Uygulama kilidi açıldı'));
    onDone();
  };
  return (
    <form class="lock-form" onSubmit={submit}>
      <input type="password" class="text-field" placeholder={tr('Yeni parola')} value={password} onInput={(e) => setPassword(e.currentTarget.value)} />
      <input type="password" class="text-field" placeholder={tr('Yeni parola (tekrar)')} value={repeat} onInput={(e) => setRepeat(e.currentTarget.value)} />
      {problem && <p class="form-error">{problem}</p>}
      <p class="field-note">{tr("Parolayı unutursan bu bilgisayarda Lumbrio'ı açamazsın; akılda kalan bir parola seç.")}</p>
      <FormButtons busy={busy} label={tr('Kaydet')} onCancel={onDone} />
    </form>
  );
}

function RemoveLock({ onDone }) {
  const [password, setPassword] = useState('');
  const [problem, setProblem] = useState(null);
  const [busy, setBusy] = useState(false);
  const submit = async (event) => {
    event.preventDefault();
    if (busy || !password) return;
    setBusy(true);
    let wrong = false;
    const removed = await settingsStore.changeLock(async (lock) => {
      if (await checkPassword(lock, password)) return null;
      wrong = true;
      return undefined;
    });
    setBusy(false);
    if (wrong) {
      setProblem(tr('Parola yanlış'));
      setPassword('');
    } else if (removed) {
      mainStore.showToast(tr('Uygulama kilidi kapatıldı'));
      onDone();
    }
  };
  return (
    <form class="lock-form" onSubmit={submit}>
      <input type="password" class="text-field" placeholder={tr('Şu anki parola')} value={password} onInput={(e) => setPassword(e.currentTarget.value)} />
      {problem && <p class="form-error">{problem}</p>}
      <FormButtons busy={busy} label={tr('Kilidi kapat')} danger disabled={!password} onCancel={onDone} />
    </form>
  );
}

export function LockSettings() {
  const lock = useField(settingsStore, 's').appLock;
  const [form, setForm] = useState(null);
  const configured = isLockRecord(lock);
  const done = () => setForm(null);
  return (
    <div class="settings-block" data-block="lock">
      <h3>{tr('Uygulama kilidi')}</h3>
      <p class="field-note">
        {tr('Lumbrio açılırken ve bir süre kullanılmayınca parola ister. Bilgisayarın başından kalktığında mesajların görünmez; kilitliyken bildirimler kimden geldiğini göstermez.')}
      </p>
      {configured && !form && (
        <>
          <label class="field">
            <span class="field-label">{tr('Otomatik kilit')}</span>
            <select
              class="select"
              value={String(typeof lock.minutes === 'number' ? lock.minutes : FIRST_LOCK_MINUTES)}
              onChange={(e) => settingsStore.changeLock((stored) => withMinutes(stored, Number(e.currentTarget.value)))}
            >
              {MINUTE_CHOICES.map((choice) => (
                <option key={choice.id} value={String(choice.id)}>
                  {tr(choice.label)}
                </option>
              ))}
            </select>
          </label>
          <div class="row-buttons">
            <button type="button" onClick={() => lockStore.lockNow()}>
              {tr('Şimdi kilitle (Ctrl+L)')}
            </button>
            <button type="button" onClick={() => setForm('change')}>
              {tr('Parolayı değiştir')}
            </button>
            <button type="button" onClick={() => setForm('remove')}>
              {tr('Kilidi kapat')}
            </button>
          </div>
        </>
      )}
      {!configured && !form && (
        <button type="button" class="btn primary" onClick={() => setForm('set')}>
          {tr('Parola belirle')}
        </button>
      )}
      {(form === 'set' || form === 'change') && <NewPassword hadLock={configured} onDone={done} />}
      {form === 'remove' && <RemoveLock onDone={done} />}
    </div>
  );
}
