import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeTransport } from '../support/fake_transport.js';

// Each case boots a fresh page: the language is read when the modules load.
let loaded;

beforeEach(() => {
  vi.resetModules();
  loaded = [];
  document.body.innerHTML = '<div id="root"></div>';
  localStorage.clear();
  window.location.hash = '';
  delete window.lumbrioTest;
  const fake = createFakeTransport({ set_language: null });
  vi.doMock('../../src/bridge/connect.js', () => ({ connectTransport: () => fake }));
  vi.doMock('../../src/app/App.jsx', () => {
    loaded.push('App');
    return { default: () => null };
  });
  vi.doMock('../../src/i18n/en/index.js', async (original) => {
    loaded.push('EN');
    return original();
  });
});

afterEach(() => {
  vi.doUnmock('../../src/bridge/connect.js');
  vi.doUnmock('../../src/app/App.jsx');
  vi.doUnmock('../../src/i18n/en/index.js');
});

describe('page boot', () => {
  it.each([
    ['Turkish main window: the app, no dictionary', null, '', ['App'], 'tr'],
    ['English main window: the dictionary, then the app', 'en', '', ['EN', 'App'], 'en'],
    ['the call window never loads the app', 'en', '#kamera', ['EN'], 'en'],
    ['an unknown stored language counts as none', 'de', '', ['App'], 'tr'],
  ])('%s', async (_, stored, hash, modules, lang) => {
    if (stored) localStorage.setItem('dil', stored);
    window.location.hash = hash;
    await import('../../src/boot.js');
    expect(loaded).toEqual(modules);
    expect(document.documentElement.lang).toBe(lang);
    if (hash === '#kamera') expect(document.querySelector('.camera-window')).not.toBeNull();
  });

  const element = (tag, className) => {
    const node = document.createElement(tag);
    if (className) node.className = className;
    return node;
  };
  const inText = () => {
    const text = element('div', 'text');
    return text.appendChild(element('b'));
  };

  it.each([
    ['a button', () => element('button'), true],
    ['an empty area', () => element('div'), true],
    ['a message text', inText, false],
    ['the composer', () => element('textarea'), false],
  ])('a right click on %s: web view menu cancelled %s', async (_, make, cancelled) => {
    await import('../../src/boot.js');
    const target = make();
    document.body.append(target.closest('.text') ?? target);
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(cancelled);
  });

  it('exposes nothing for tests outside the test host', async () => {
    await import('../../src/boot.js');
    expect(window.lumbrioTest).toBeUndefined();
  });
});

describe('choosing the language', () => {
  it('stores it, tells the back end and reloads', async () => {
    const { useTransport } = await import('../../src/api/transport.js');
    const fake = createFakeTransport({ set_language: null });
    useTransport(fake);
    const { replacePageReload } = await import('../../src/bridge/page.js');
    const reload = vi.fn();
    replacePageReload(reload);
    const { chooseLanguage } = await import('../../src/i18n/choose_language.js');
    const lang = await import('../../src/i18n/lang.js');
    expect(lang.languageChosen()).toBe(false);
    await chooseLanguage('en');
    expect(localStorage.getItem('dil')).toBe('en');
    expect([lang.currentLang, lang.localeTag, document.documentElement.lang]).toEqual(['en', 'en-US', 'en']);
    expect(fake.callsOf('set_language')[0].args).toEqual({ lang: 'en' });
    expect(reload).toHaveBeenCalledTimes(1);
    await chooseLanguage('tr', false);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('a failing storage or back end does not stop the change', async () => {
    const { useTransport } = await import('../../src/api/transport.js');
    useTransport(createFakeTransport({}));
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const { chooseLanguage } = await import('../../src/i18n/choose_language.js');
    const lang = await import('../../src/i18n/lang.js');
    await chooseLanguage('en', false);
    expect(lang.currentLang).toBe('en');
  });
});
