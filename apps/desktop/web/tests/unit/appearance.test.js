import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { doodleValue, parseDoodle, withGround, withPattern } from '../../src/appearance/doodle.js';
import { trackIdle } from '../../src/appearance/idle.js';
import { createTheme, resolveMode } from '../../src/appearance/theme.js';
import { applyAccentWallpaper, storedAccentWallpaper } from '../../src/appearance/wallpaper.js';
import { replaceFocusProbe } from '../../src/store/focus.js';

const root = document.documentElement;

/** A window whose colour scheme the test changes, as the desktop would. */
function desktop(light) {
  const listeners = new Set();
  const media = {
    matches: light,
    addEventListener: (_, fn) => listeners.add(fn),
    removeEventListener: (_, fn) => listeners.delete(fn),
  };
  return {
    win: { matchMedia: () => media, document },
    switchTo(next) {
      media.matches = next;
      listeners.forEach((fn) => fn());
    },
  };
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  for (const key of ['theme', 'mode', 'accent', 'wall']) delete root.dataset[key];
});

describe('theme', () => {
  it.each([
    ['system', true, 'light'],
    ['system', false, 'dark'],
    ['light', false, 'light'],
    ['dark', true, 'dark'],
    ['bozuk', true, 'dark'],
  ])('%s with a light desktop %s resolves to %s', (theme, light, mode) => {
    expect(resolveMode(theme, light)).toBe(mode);
  });

  it('"system" follows the desktop live; "dark" does not; the choice is kept in "tema"', () => {
    const screen = desktop(false);
    const theme = createTheme(screen.win, root);
    expect(root.dataset).toMatchObject({ theme: 'system', mode: 'dark' });
    screen.switchTo(true);
    expect(root.dataset.mode).toBe('light');
    theme.apply('dark');
    expect(root.dataset).toMatchObject({ theme: 'dark', mode: 'dark' });
    screen.switchTo(false);
    screen.switchTo(true);
    expect(root.dataset.mode).toBe('dark');
    expect(localStorage.getItem('tema')).toBe('dark');
    theme.stop();
  });

  it('starts from "tema", and from "system" when it holds anything else', () => {
    localStorage.setItem('tema', 'light');
    createTheme(desktop(false).win, root).stop();
    expect(root.dataset.mode).toBe('light');
    localStorage.setItem('tema', 'mor');
    createTheme(desktop(false).win, root).stop();
    expect(root.dataset.theme).toBe('system');
  });
});

describe('accent and wallpaper', () => {
  it.each([
    ['a known doodle', 'd:space:navy', 'space', 'navy'],
    ['an unknown pattern and ground', 'd:yok:hic', 'snow', 'black'],
    ['a doodle missing its ground', 'd:geo', 'geo', 'black'],
  ])('%s draws its pattern on its ground', (_, wallpaper, pattern, ground) => {
    const doodle = parseDoodle(wallpaper);
    expect([doodle.pattern.id, doodle.ground.id]).toEqual([pattern, ground]);
    applyAccentWallpaper('blue', wallpaper, root);
    expect(root.dataset.wall).toBe('doodle');
    expect(root.style.getPropertyValue('--wall-img')).toMatch(/^url\("data:image\/svg\+xml/);
    expect(root.style.getPropertyValue('--wall-ink-d')).toBe(doodle.ground.inkDark);
  });

  it('a plain wallpaper clears the doodle; unknown names fall back; "gorunum" keeps the pair', () => {
    applyAccentWallpaper('teal', 'd:sea:ocean', root);
    applyAccentWallpaper('neon', 'plain', root);
    expect(root.dataset).toMatchObject({ accent: 'violet', wall: 'plain' });
    expect(root.style.getPropertyValue('--wall-img')).toBe('');
    applyAccentWallpaper('green', 'kayıp', root);
    expect(root.dataset.wall).toBe('aurora');
    expect(storedAccentWallpaper()).toEqual(['green', 'kayıp']);
    localStorage.setItem('gorunum', '{bozuk');
    expect(storedAccentWallpaper()).toEqual(['violet', 'aurora']);
  });

  it.each([
    ['a pattern keeps the current ground', () => withPattern('d:snow:wine', 'fun'), 'd:fun:wine'],
    ['a pattern over a plain wallpaper takes black', () => withPattern('aurora', 'fun'), 'd:fun:black'],
    ['a ground keeps the current pattern', () => withGround('d:food:navy', 'rust'), 'd:food:rust'],
    ['a ground over a plain wallpaper takes snow', () => withGround('night', 'rust'), 'd:snow:rust'],
  ])('%s', (_, choose, expected) => {
    expect(choose()).toBe(expected);
  });

  it('the same pattern always gives the same tile, and patterns differ', async () => {
    const first = await import('../../src/appearance/doodle.js?again=1');
    const second = await import('../../src/appearance/doodle.js?again=2');
    const snow = (module) => module.doodleTile(module.PATTERNS[0]);
    expect(snow(first)).toBe(snow(second));
    expect(first.doodleTile(first.PATTERNS[1])).not.toBe(snow(first));
    expect(doodleValue('geo', 'olive')).toBe('d:geo:olive');
  });
});

describe('idle motion', () => {
  // A window of the test's own: its focus, visibility and input come from the rows.
  function page() {
    const win = new EventTarget();
    win.document = Object.assign(new EventTarget(), { hidden: false });
    const shown = document.createElement('div');
    let focused = true;
    replaceFocusProbe(() => focused);
    const stop = trackIdle(win, shown);
    return {
      idle: () => 'idle' in shown.dataset,
      focus(on) {
        focused = on;
        win.dispatchEvent(new Event(on ? 'focus' : 'blur'));
      },
      hide(on) {
        win.document.hidden = on;
        win.document.dispatchEvent(new Event('visibilitychange'));
      },
      input: () => win.dispatchEvent(new Event('mousemove')),
      stop,
    };
  }
  beforeEach(() => vi.useFakeTimers({ now: 0 }));
  afterEach(() => {
    vi.useRealTimers();
    replaceFocusProbe(() => document.hasFocus());
  });

  it.each([
    ['the window loses its focus', (p) => p.focus(false), (p) => p.focus(true)],
    ['the window is hidden', (p) => p.hide(true), (p) => p.hide(false)],
    ['a minute passes without input, ended by the next input at once', () => vi.advanceTimersByTime(60_000), (p) => p.input()],
  ])('pauses while %s', (_, pause, resume) => {
    const p = page();
    expect(p.idle()).toBe(false);
    vi.advanceTimersByTime(55_000);
    p.input();
    vi.advanceTimersByTime(5_000);
    expect(p.idle()).toBe(false);
    pause(p);
    expect(p.idle()).toBe(true);
    resume(p);
    expect(p.idle()).toBe(false);
    p.stop();
  });
});
