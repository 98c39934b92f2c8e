// The settings dialog: a navigation of seven sections with a search box,
// and the chosen section beside it.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { Avatar } from '../appearance/Avatar.jsx';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { groupedId } from '../text/names.js';
import { CLOSE, Icon, SEARCH } from '../ui/icons.jsx';
import { AboutSection } from './AboutSection.jsx';
import { AccountSection } from './AccountSection.jsx';
import { GeneralSection } from './GeneralSection.jsx';
import { LookSection } from './LookSection.jsx';
import { MediaSection } from './MediaSection.jsx';
import { NotifySection } from './NotifySection.jsx';
import { PrivacySection } from './PrivacySection.jsx';
import { SECTIONS, searchSettings, sectionById } from './sections.js';

const PANES = {
  account: AccountSection,
  privacy: PrivacySection,
  notify: NotifySection,
  media: MediaSection,
  look: LookSection,
  general: GeneralSection,
  about: AboutSection,
};

function Me({ onOpen }) {
  const app = useField(mainStore, 'app');
  const name = app?.name || tr('Ben');
  return (
    <button type="button" class="menu-item settings-me" onClick={onOpen}>
      <Avatar id={app?.userId} user={null} name={name} ver={app?.avatarVer ?? null} size={46} />
      <span class="row-main">
        <bdi class="row-name">{name}</bdi>
        <span class="muted small">{app?.username ? '@' + app.username : groupedId(app?.userId)}</span>
      </span>
    </button>
  );
}

function Navigation({ open, onOpen }) {
  const [query, setQuery] = useState('');
  const field = useRef(null);
  useLayoutEffect(() => field.current?.focus(), []);
  const hits = searchSettings(query);
  const go = (id) => {
    setQuery('');
    onOpen(id);
  };
  return (
    <nav class="settings-nav">
      <Me onOpen={() => go('account')} />
      <label class="search-field">
        <Icon path={SEARCH} size={18} />
        <input ref={field} type="search" placeholder={tr('Ayarlarda ara')} value={query} spellcheck={false} onInput={(e) => setQuery(e.currentTarget.value)} />
      </label>
      <div class="settings-nav-list">
        {hits === null &&
          SECTIONS.map((section) => (
            <button type="button" key={section.id} data-section={section.id} class={section.id === open ? 'menu-item nav-item on' : 'menu-item nav-item'} aria-current={section.id === open ? 'page' : undefined} onClick={() => go(section.id)}>
              <strong>{tr(section.label)}</strong>
              <span class="muted small">{tr(section.description)}</span>
            </button>
          ))}
        {hits?.map(({ section, phrase }) => (
          <button type="button" key={section.id + phrase} data-section={section.id} class="menu-item nav-item hit" onClick={() => go(section.id)}>
            <strong>{tr(phrase)}</strong>
            <span class="muted small">{tr(section.label)}</span>
          </button>
        ))}
        {hits?.length === 0 && <p class="muted empty-list">{tr('Sonuç yok')}</p>}
      </div>
    </nav>
  );
}

export default function SettingsDialog({ onClose }) {
  const [open, setOpen] = useState('account');
  const section = sectionById(open);
  const Pane = PANES[section.id];
  const body = useRef(null);
  const choose = (id) => {
    setOpen(id);
    if (body.current) body.current.scrollTop = 0;
  };
  return (
    <div class="settings" data-open={section.id}>
      <Navigation open={section.id} onOpen={choose} />
      <section class="settings-pane">
        <header class="settings-pane-head">
          <div>
            <h2 class="dialog-title">{tr(section.label)}</h2>
            <p class="muted small">{tr(section.description)}</p>
          </div>
          <button type="button" class="icon-btn" title={tr('Kapat (Esc)')} onClick={onClose}>
            <Icon path={CLOSE} />
          </button>
        </header>
        <div class="settings-body" ref={body}>
          <Pane />
        </div>
      </section>
    </div>
  );
}
