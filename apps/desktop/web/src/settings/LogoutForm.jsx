// Logout with the account box: collapsed, what it does; expanded, the box
// password twice with its strength, and the button that parks the account.
import { useEffect, useState } from 'preact/hooks';
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { groupedId } from '../text/names.js';
import { STRENGTH_STEPS, logoutCheck, strengthLabel } from './logout_rules.js';
import { loadStrength } from './password_strength.js';

function loginName(app) {
  return app.username ? '@' + app.username : groupedId(app.userId);
}

/** The estimate of `password`, null until known. */
function useScore(password, words) {
  const [score, setScore] = useState({ password: null, value: null });
  useEffect(() => {
    let current = true;
    if (password) loadStrength().then((score) => current && setScore({ password, value: score(password, words) }));
    return () => {
      current = false;
    };
  }, [password]);
  return score.password === password ? score.value : null;
}

function Meter({ score }) {
  return (
    <div class="strength" data-score={score ?? ''}>
      <span class="strength-bar">
        {Array.from({ length: STRENGTH_STEPS }, (_, i) => (
          <span key={i} class={score !== null && i <= score ? 'on' : ''} />
        ))}
      </span>
      <span class="muted small">{score === null ? '' : strengthLabel(score)}</span>
    </div>
  );
}

function Form({ app, onCancel }) {
  const conn = useField(mainStore, 'app')?.conn;
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);
  const score = useScore(password, [app.name, app.username, app.userId]);
  const { problems, ready } = logoutCheck({ password, repeat, online: conn === 'online', score });

  const submit = async (event) => {
    event.preventDefault();
    if (!ready || busy) return;
    setBusy(true);
    setError(null);
    try {
      // On success the program restarts; the form stays busy until then.
      await api.logout(password);
    } catch (failure) {
      setError(errorText(failure));
      setBusy(false);
    }
  };
  return (
    <form class="logout-form" onSubmit={submit}>
      <ul class="logout-points">
        <li>{tr('Kişilerin, sohbetlerin ve ayarların bu bilgisayarda şifrenle kilitlenir; sunucu içini göremez.')}</li>
        <li>{tr('Çıkıştayken gelen mesajlar bekler, giriş yapınca gelir (30 güne kadar).')}</li>
        <li>
          {tr('Giriş için:')} <strong class="text">{loginName(app)}</strong>
          {app.username && (
            <>
              {' '}
              {tr('ya da ID:')} <strong class="text">{groupedId(app.userId)}</strong>
            </>
          )}{' '}
          {tr('Not al.')}
        </li>
      </ul>
      <input type="password" class="text-field" placeholder={tr('Yeni şifre (en az 8 karakter)')} value={password} disabled={busy} onInput={(e) => setPassword(e.currentTarget.value)} />
      {password && <Meter score={score} />}
      <input type="password" class="text-field" placeholder={tr('Şifre tekrar')} value={repeat} disabled={busy} onInput={(e) => setRepeat(e.currentTarget.value)} />
      {problems.map((problem) => (
        <p key={problem} class="form-error">
          {problem}
        </p>
      ))}
      <p class="field-note warn">
        <strong>{tr('Şifreni unutursan hesabın geri getirilemez')}</strong> {tr('— kimse (biz dahil) açamaz. Kısa ya da tahmin edilebilir şifre seçme.')}
      </p>
      {error && (
        <p class="form-error" role="alert">
          {error}
        </p>
      )}
      <div class="row-buttons">
        <button type="submit" class="btn danger" disabled={!ready || busy}>
          {busy ? (
            <>
              <span class="spinner" /> {tr('Hesabın kilitleniyor…')}
            </>
          ) : (
            tr('Şifrele ve çıkış yap')
          )}
        </button>
        <button type="button" disabled={busy} onClick={onCancel}>
          {tr('Vazgeç')}
        </button>
      </div>
    </form>
  );
}

export function LogoutForm({ app }) {
  const [open, setOpen] = useState(false);
  return (
    <div class="settings-block">
      <h3>{tr('Çıkış yap')}</h3>
      {open ? (
        <Form app={app} onCancel={() => setOpen(false)} />
      ) : (
        <>
          <p class="field-note">
            {tr('Hesabın bir şifreyle kilitlenip sunucuya bırakılır ve bu bilgisayardan silinir. Sonra herhangi bir bilgisayarda')}{' '}
            <strong class="text">{loginName(app)}</strong> {tr('ve şifrenle giriş yapıp kaldığın yerden devam edersin.')}
          </p>
          <button type="button" class="btn danger" onClick={() => setOpen(true)}>
            {tr('Çıkış yap')}
          </button>
        </>
      )}
    </div>
  );
}
