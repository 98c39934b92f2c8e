// The appearance section's choices: palettes, motions, bubbles and the
// look's sliders, with the rule that moving a chat-list size makes the
// density custom.
import { DENSITY_PRESETS } from './look.js';
import { t } from '../i18n/translate.js';

export const THEME_OPTIONS = [
  { id: 'system', label: t('Sistem'), sub: t('Masaüstünün ayarını izler') },
  { id: 'light', label: t('Açık'), sub: t('Aydınlık ortamlar için') },
  { id: 'dark', label: t('Koyu'), sub: t('Gözü yormaz, pil dostu') },
];

// id, label, preview dark / light.
export const PALETTES = [
  ['default', t('Varsayılan'), '#0f1218', '#ffffff'],
  ['midnight', t('Gece mavisi'), '#0c1226', '#f8faff'],
  ['graphite', t('Grafit'), '#141416', '#ffffff'],
  ['forest', t('Orman'), '#0c1712', '#f8fcf9'],
  ['rose', t('Gül'), '#1a0f15', '#fffafc'],
  ['paper', t('Kağıt'), '#17140f', '#fbf8f2'],
  ['amoled', t('Simsiyah (AMOLED)'), '#000000', '#ffffff'],
].map(([id, label, dark, light]) => ({ id, label, dark, light }));

export const MOTIONS = [
  ['none', t('Kapalı')],
  ['aurora', t('Kutup ışığı')],
  ['stars', t('Yıldızlar')],
  ['waves', t('Dalgalar')],
  ['bubbles', t('Kabarcıklar')],
].map(([id, label]) => ({ id, label }));

export const BUBBLE_SHAPES = [
  { id: 'round', label: t('Yuvarlak') },
  { id: 'soft', label: t('Yumuşak köşe') },
  { id: 'square', label: t('Köşeli') },
];

export const BUBBLE_COLOURS = [
  ['accent', t('Vurgu rengi'), 'var(--grad)'],
  ['blue', t('Mavi'), '#2f7cf6'],
  ['green', t('Yeşil'), '#16a36a'],
  ['purple', t('Mor'), '#7c4dff'],
  ['pink', t('Pembe'), '#e0428f'],
  ['orange', t('Turuncu'), '#ef7a1c'],
  ['teal', t('Turkuaz'), '#0f9fb8'],
  ['gray', t('Gri'), '#4b5263'],
].map(([id, label, colour]) => ({ id, label, colour }));

export const DENSITIES = [
  { id: 'compact', label: t('Sıkı') },
  { id: 'standard', label: t('Standart') },
  { id: 'wide', label: t('Geniş') },
];

// key, label, min, max, step; `custom` sliders make the density "custom".
export const LOOK_SLIDERS = [
  ['avatar', t('Profil fotoğrafı'), 28, 72, 2, true],
  ['rowPad', t('Satır boşluğu'), 2, 22, 1, true],
  ['nameSize', t('Ad yazısı'), 12, 19, 0.5, true],
  ['previewSize', t('Son mesaj yazısı'), 11, 17, 0.5, true],
  ['timeSize', t('Saat yazısı'), 10, 15, 0.5, true],
  ['sidebarW', t('Liste genişliği'), 300, 620, 10, false],
].map(([key, label, min, max, step, custom]) => ({ key, label, min, max, step, custom }));

/** The look patch of moving slider `key` to `value`. */
export function sliderPatch(key, value) {
  const slider = LOOK_SLIDERS.find((s) => s.key === key);
  return slider?.custom ? { [key]: value, density: 'custom' } : { [key]: value };
}

/** The look patch of choosing a density preset: the preset and its five sizes. */
export const densityPatch = (density) => ({ density, ...DENSITY_PRESETS[density] });
