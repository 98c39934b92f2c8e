// What the main window shows while the active account has no identity: the
// language, a short introduction, and the forms that create an account or
// bring back a parked one.
import { useEffect, useRef, useState } from 'preact/hooks';
import { discardAccount } from '../accounts/switching.js';
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { chooseLanguage } from '../i18n/choose_language.js';
import { currentLang, languageChosen } from '../i18n/lang.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { useFocusOnMount } from '../ui/focus_on_mount.js';
import { Toast } from '../ui/Toast.jsx';
import { AppMark } from '../ui/AppMark.jsx';
import { NAME_MAX_CHARS } from '../settings/profile_rules.js';
import { canCreate, canGoBack, canLogin, DEFAULT_SERVER, guessLang, moveSlide, serverAddress, startStep } from './rules.js';
import { SLIDES } from './slides.js';

function BackToAccount() {
  const accounts = useField(mainStore, 'accounts');
  if (!canGoBack(accounts)) return null;
  const active = accounts.find((a) => a.active);
  const discard = () => discardAccount(active.profile).catch((error) => mainStore.showToast(errorText(error)));
  return (
    <button type="button" class="link onb-back" onClick={discard}>
      {'← ' + tr('Vazgeç, hesabıma dön')}
    </button>
  );
}

function LanguageButton() {
  const other = currentLang === 'tr' ? ['en', 'EN', 'English'] : ['tr', 'TR', 'Türkçe'];
  return (
    <button type="button" class="onb-lang" title={tr('Dili değiştir')} onClick={() => chooseLanguage(other[0])}>
      <span class="lang-badge">{other[1]}</span>
      {other[2]}
    </button>
  );
}

// Shown as written: the user has not chosen a language yet.
const LANG_OPTIONS = [
  ['tr', 'TR', 'Türkçe', 'Devam etmek için dokun'],
  ['en', 'EN', 'English', 'Tap to continue'],
];

function LanguageStep() {
  const guess = guessLang(navigator.language);
  return (
    <div class="onb-card" data-step="lang">
      <AppMark size={64} />
      <h1>Lumbrio</h1>
      <p class="muted">Dilini seç · Choose your language</p>
      <div class="lang-options">
        {LANG_OPTIONS.map(([lang, badge, name, hint]) => (
          <button
            type="button"
            key={lang}
            class={'lang-option' + (lang === guess ? ' guess' : '')}
            data-lang={lang}
            onClick={() => chooseLanguage(lang)}
          >
            <span class="lang-badge">{badge}</span>
            <span class="lang-name">{name}</span>
            <span class="muted">{hint}</span>
          </button>
        ))}
      </div>
      <p class="muted small">Sonra Ayarlar'dan değiştirebilirsin · You can change it later in Settings</p>
    </div>
  );
}

function Intro({ onForm }) {
  const [slide, setSlide] = useState(0);
  useEffect(() => {
    const onKey = (event) => {
      if (event.key === 'ArrowRight') setSlide((s) => moveSlide(s, 1));
      else if (event.key === 'ArrowLeft') setSlide((s) => moveSlide(s, -1));
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  const current = SLIDES[slide];
  const last = slide === SLIDES.length - 1;
  return (
    <div class="onb-card" data-step="intro" data-slide={slide + 1}>
      <div class="slide-icon">{current.icon === 'app' ? <AppMark size={72} /> : <span>{current.icon}</span>}</div>
      <h1>{tr(current.title)}</h1>
      <p class="muted">{tr(current.text)}</p>
      {current.points.length > 0 && (
        <ul class="slide-points">
          {current.points.map((point) => (
            <li key={point}>{tr(point)}</li>
          ))}
        </ul>
      )}
      <div class="dots">
        {SLIDES.map((_, i) => (
          <button
            type="button"
            key={i}
            class={i === slide ? 'dot on' : 'dot'}
            aria-label={tr('Sayfa {n}', { n: i + 1 })}
            onClick={() => setSlide(i)}
          />
        ))}
      </div>
      <button type="button" class="btn primary wide" onClick={() => (last ? onForm('new') : setSlide(slide + 1))}>
        {last ? tr('Hesap oluştur') : tr('Devam')}
      </button>
      <p class="onb-foot">
        {!last && (
          <>
            <button type="button" class="link" onClick={() => onForm('new')}>
              {tr('Geç')}
            </button>
            {' · '}
          </>
        )}
        {tr('Hesabın var mı?')}{' '}
        <button type="button" class="link" onClick={() => onForm('login')}>
          {tr('Giriş yap')}
        </button>
      </p>
    </div>
  );
}

function ServerField({ server, setServer, open, setOpen }) {
  if (!open) {
    return (
      <button type="button" class="link advanced" onClick={() => setOpen(true)}>
        {tr('Gelişmiş ayarlar')}
      </button>
    );
  }
  return (
    <label class="field">
      <span class="field-label">{tr('Sunucu adresi')}</span>
      <input class="text server" spellcheck={false} value={server} onInput={(event) => setServer(event.currentTarget.value)} />
    </label>
  );
}

/** What both forms end with: the server element, the error line and the submit button. */
function FormEnd({ serverProps, error, enabled, busy, busyText, text }) {
  return (
    <>
      <ServerField {...serverProps} />
      {error && <p class="form-error">{error}</p>}
      <button type="submit" class="btn primary wide" disabled={!enabled}>
        {busy ? (
          <>
            <span class="spinner" /> {busyText}
          </>
        ) : (
          text
        )}
      </button>
    </>
  );
}

function useSubmit(work) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const run = async (event) => {
    event?.preventDefault();
    if (busy) return;
    setBusy(true);
    setError('');
    const failure = await work().then(
      () => null,
      (e) => e,
    );
    if (failure !== null) {
      setError(errorText(failure));
      setBusy(false);
    }
  };
  return { busy, error, run };
}

function NewForm({ serverProps, onIntro, onLogin }) {
  const [name, setName] = useState('');
  const field = useRef(null);
  useFocusOnMount(field);
  // Once `register` has answered, the account exists: a failing start-up is
  // the store's retrying boot, never a form error (a second submit would be refused).
  const { busy, error, run } = useSubmit(async () => {
    await api.register(name.trim(), serverAddress(serverProps.server));
    mainStore.boot();
  });
  const submit = (event) => (canCreate(name, busy) ? run(event) : event.preventDefault());
  return (
    <form class="onb-card" data-step="form" data-mode="new" onSubmit={submit}>
      <AppMark size={64} />
      <h1>{tr('Hesabını oluştur')}</h1>
      <p class="muted">{tr('Yalnızca bir ad yeter. Telefon numarası, e-posta veya şifre gerekmez.')}</p>
      <ul class="features">
        <li>
          <b>{tr('Uçtan uca şifreli.')}</b> {tr('Mesajlarını sen ve karşındaki dışında kimse, sunucu sahibi dahil, okuyamaz.')}
        </li>
        <li>
          <b>{tr('Anahtarlar sadece bu cihazda.')}</b> {tr('Şifreleme anahtarların burada üretilir ve buradan hiç çıkmaz.')}
        </li>
      </ul>
      <label class="field">
        <span class="field-label">{tr('Adın')}</span>
        <input
          ref={field}
          class="text name"
          maxLength={NAME_MAX_CHARS}
          placeholder={tr('Kişilerinin göreceği ad')}
          value={name}
          onInput={(event) => setName(event.currentTarget.value)}
        />
        <span class="field-note muted">{tr('Sunucuda saklanmaz, yalnızca konuştuğun kişilere şifreli gönderilir.')}</span>
      </label>
      <FormEnd serverProps={serverProps} error={error} enabled={canCreate(name, busy)} busy={busy} busyText={tr('Anahtarlar üretiliyor…')} text={tr('Hesap oluştur')} />
      <p class="onb-foot">
        <button type="button" class="link" onClick={onIntro}>
          {'← ' + tr('Tanıtım')}
        </button>
        {' · '}
        {tr('Hesabın var mı?')}{' '}
        <button type="button" class="link" onClick={onLogin}>
          {tr('Giriş yap')}
        </button>
      </p>
    </form>
  );
}

function LoginForm({ serverProps, onNew }) {
  const [query, setQuery] = useState('');
  const [password, setPassword] = useState('');
  const field = useRef(null);
  useFocusOnMount(field);
  // On success the program restarts; nothing further happens here.
  const { busy, error, run } = useSubmit(() => api.loginAccount(query.trim(), password, serverAddress(serverProps.server)));
  const submit = (event) => (canLogin(query, password, busy) ? run(event) : event.preventDefault());
  return (
    <form class="onb-card" data-step="form" data-mode="login" onSubmit={submit}>
      <AppMark size={64} />
      <h1>{tr('Giriş yap')}</h1>
      <p class="muted">{tr("Daha önce Lumbrio'tan çıkış yaptığın hesaba geri dön.")}</p>
      <label class="field">
        <span class="field-label">{tr('Kullanıcı adı veya ID')}</span>
        <input
          ref={field}
          class="text query"
          autocomplete="username"
          spellcheck={false}
          placeholder={tr('@kullanici_adi ya da ABCD-EFGH-JKMN')}
          value={query}
          onInput={(event) => setQuery(event.currentTarget.value)}
        />
      </label>
      <label class="field">
        <span class="field-label">{tr('Şifre')}</span>
        <input
          class="text password"
          type="password"
          autocomplete="current-password"
          spellcheck={false}
          placeholder={tr('Çıkış yaparken belirlediğin şifre')}
          value={password}
          onInput={(event) => setPassword(event.currentTarget.value)}
        />
        <span class="field-note muted">{tr('Hesabın bu bilgisayarda şifren ile açılır; sunucu şifreni ve mesajlarını göremez.')}</span>
      </label>
      <FormEnd serverProps={serverProps} error={error} enabled={canLogin(query, password, busy)} busy={busy} busyText={tr('Hesabın açılıyor…')} text={tr('Giriş yap')} />
      <p class="onb-foot">
        {tr('Yeni misin?')}{' '}
        <button type="button" class="link" onClick={onNew}>
          {tr('Hesap oluştur')}
        </button>
      </p>
    </form>
  );
}

export default function Onboarding() {
  const [step, setStep] = useState(() => startStep(languageChosen()));
  const [mode, setMode] = useState('new');
  const [server, setServer] = useState(DEFAULT_SERVER);
  const [open, setOpen] = useState(false);
  const serverProps = { server, setServer, open, setOpen };
  const toForm = (m) => {
    setMode(m);
    setStep('form');
  };
  let card;
  if (step === 'lang') card = <LanguageStep />;
  else if (step === 'intro') card = <Intro onForm={toForm} />;
  else if (mode === 'new') card = <NewForm serverProps={serverProps} onIntro={() => setStep('intro')} onLogin={() => setMode('login')} />;
  else card = <LoginForm serverProps={serverProps} onNew={() => setMode('new')} />;
  return (
    <div class="onboarding">
      <div class="onb-glow" aria-hidden="true" />
      <div class="onb-top">
        <BackToAccount />
        {step !== 'lang' && <LanguageButton />}
      </div>
      {card}
      <Toast />
    </div>
  );
}
