import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS } from '../../src/api/default_settings.js';
import { settingsProblem } from '../../src/store/settings_rules.js';
import CASES from './settings_cases.json';

// The same table holds the back end's set_settings to the same answers.
describe('settings rules', () => {
  it.each(CASES.map((c) => [c.proves, c.settings, c.refused]))('%s', (_, settings, refused) => {
    expect(settingsProblem({ ...DEFAULT_SETTINGS, ...settings }, DEFAULT_SETTINGS)).toBe(refused);
  });

  it('lets a value the stored record already holds stay, and judges only what changes', () => {
    const stored = { ...DEFAULT_SETTINGS, theme: 'neon', look: { z: 1 }, appLock: { hash: '' } };
    expect(settingsProblem({ ...stored, accent: 'red' }, stored)).toBeNull();
    expect(settingsProblem({ ...stored, theme: 'neon2' }, stored)).toBe('theme');
    expect(settingsProblem({ ...stored, look: { z: 2 } }, stored)).toBe('look.z');
    expect(settingsProblem({ ...stored, appLock: null }, stored)).toBeNull();
  });
});
