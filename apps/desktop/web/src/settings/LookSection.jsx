// Appearance: theme, accent, chat background and doodles, palette, motion,
// bubbles and the chat list's density and sizes. Every choice is applied at
// once through the settings store's listener.
import { GROUNDS, PATTERNS, doodleTile, parseDoodle, withGround, withPattern } from '../appearance/doodle.js';
import { normalizeLook, updateLook } from '../appearance/look.js';
import { modeStore } from '../appearance/theme.js';
import { ACCENTS, WALLPAPERS } from '../appearance/wallpaper.js';
import { t, tr } from '../i18n/translate.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { Choice } from './Choice.jsx';
import { BUBBLE_COLOURS, BUBBLE_SHAPES, DENSITIES, LOOK_SLIDERS, MOTIONS, PALETTES, THEME_OPTIONS, densityPatch, sliderPatch } from '../appearance/look_options.js';

const look = (patch) => updateLook(settingsStore, patch);
const swatch = (background, extra = {}) => <span class="swatch" style={{ background, ...extra }} />;

function Block({ title, note, children, name }) {
  return (
    <div class="settings-block" data-block={name}>
      <h3>{title}</h3>
      {children}
      {note && <p class="field-note">{note}</p>}
    </div>
  );
}

function Doodles({ wallpaper, mode }) {
  const current = parseDoodle(wallpaper);
  const ink = (ground) => (mode === 'light' ? ground.inkLight : ground.inkDark);
  const pair = (ground) => (mode === 'light' ? ground.light : ground.dark);
  const shownGround = current?.ground ?? GROUNDS[0];
  const patterns = PATTERNS.map((pattern) => ({
    id: pattern.id,
    title: tr(pattern.label),
    swatch: (
      <span class="doodle-swatch" style={{ background: `linear-gradient(160deg, ${pair(shownGround)[0]}, ${pair(shownGround)[1]})` }}>
        <span class="doodle-ink" style={{ background: ink(shownGround), WebkitMaskImage: `url("${doodleTile(pattern)}")` }} />
      </span>
    ),
    label: pattern.label,
  }));
  const grounds = GROUNDS.map((ground) => ({
    id: ground.id,
    title: tr(ground.label),
    swatch: swatch(`linear-gradient(160deg, ${pair(ground)[0]}, ${pair(ground)[1]})`, { borderColor: ink(ground) }),
  }));
  return (
    <Block title={tr('Desenli arka planlar')} note={tr('Bir desen seç, sonra zemin rengini değiştir. Açık ve koyu temada kendi tonunu alır.')} name="doodle">
      <Choice className="swatches patterns" options={patterns} value={current?.pattern.id ?? null} label={tr('Desenli arka planlar')} onChange={(id) => settingsStore.update({ wallpaper: withPattern(wallpaper, id) })} />
      <Choice className="swatches" options={grounds} value={current?.ground.id ?? null} label={tr('Desenli arka planlar')} onChange={(id) => settingsStore.update({ wallpaper: withGround(wallpaper, id) })} />
    </Block>
  );
}

export function LookSection() {
  const settings = useField(settingsStore, 's');
  const mode = useField(modeStore, 'mode');
  const current = normalizeLook(settings.look);
  const accents = ACCENTS.map((accent) => ({ id: accent.id, title: tr(accent.label), swatch: swatch(accent.colour) }));
  const walls = WALLPAPERS.map((wall) => ({ id: wall.id, label: wall.label, swatch: <span class="wall-swatch" data-wall-preview={wall.id} /> }));
  const palettes = PALETTES.map((p) => ({ id: p.id, label: p.label, swatch: swatch(mode === 'light' ? p.light : p.dark) }));
  const colours = BUBBLE_COLOURS.map((c) => ({ id: c.id, title: tr(c.label), swatch: swatch(c.colour) }));
  const densities = current.density === 'custom' ? [...DENSITIES, { id: 'custom', label: t('Özel') }] : DENSITIES;
  return (
    <>
      <Block title={tr('Tema')} name="theme">
        <Choice className="cards" options={THEME_OPTIONS} value={settings.theme} label={tr('Tema')} onChange={(theme) => settingsStore.update({ theme })} />
      </Block>
      <Block title={tr('Vurgu rengi')} name="accent">
        <Choice className="swatches" options={accents} value={settings.accent} label={tr('Vurgu rengi')} onChange={(accent) => settingsStore.update({ accent })} />
      </Block>
      <Block title={tr('Sohbet arka planı')} name="wallpaper">
        <Choice className="cards walls" options={walls} value={settings.wallpaper} label={tr('Sohbet arka planı')} onChange={(wallpaper) => settingsStore.update({ wallpaper })} />
      </Block>
      <Doodles wallpaper={settings.wallpaper} mode={mode} />
      <Block title={tr('Renk paleti')} note={tr('Açık ve koyu temada uyumlu tonlar; tüm ekranlara uygulanır.')} name="palette">
        <Choice className="cards" options={palettes} value={current.palette} label={tr('Renk paleti')} onChange={(palette) => look({ palette })} />
      </Block>
      <Block
        title={tr('Hareketli arka plan')}
        note={tr('Sohbet alanının arkasında yavaşça hareket eder ve işlemciyi yormaz. Masaüstünde "animasyonları azalt" açıksa durur.')}
        name="motion"
      >
        <Choice options={MOTIONS} value={current.motion} label={tr('Hareketli arka plan')} onChange={(motion) => look({ motion })} />
      </Block>
      <Block title={tr('Mesaj balonları')} name="bubbles">
        <Choice options={BUBBLE_SHAPES} value={current.bubbleShape} label={tr('Mesaj balonları')} onChange={(bubbleShape) => look({ bubbleShape })} />
        <Choice className="swatches" options={colours} value={current.bubbleColor} label={tr('Mesaj balonları')} onChange={(bubbleColor) => look({ bubbleColor })} />
        <label class="field slider-field">
          <span class="field-label">
            {tr('Mesaj yazı boyutu')} <span class="muted">{tr('{n} px', { n: current.msgSize })}</span>
          </span>
          <input type="range" min={12} max={20} step={0.5} value={current.msgSize} onInput={(e) => look({ msgSize: Number(e.currentTarget.value) })} />
        </label>
        <div class="bubble-preview">
          <div class="bubble-row">
            <div class="bubble">{tr('Selam! Yeni temayı denedin mi? 🎨')}</div>
          </div>
          <div class="bubble-row own">
            <div class="bubble">{tr('Evet, çok güzel oldu 😍')}</div>
          </div>
        </div>
      </Block>
      <Block title={tr('Sohbet listesi')} note={tr('Listeyi sağ kenarından sürükleyerek de genişletip daraltabilirsin (çift tık: varsayılan).')} name="density">
        <Choice options={densities} value={current.density} label={tr('Sohbet listesi')} onChange={(density) => density !== 'custom' && look(densityPatch(density))} />
        {LOOK_SLIDERS.map((slider) => (
          <label class="field slider-field" key={slider.key}>
            <span class="field-label">
              {tr(slider.label)} <span class="muted">{tr('{n} px', { n: current[slider.key] })}</span>
            </span>
            <input
              type="range"
              data-look={slider.key}
              min={slider.min}
              max={slider.max}
              step={slider.step}
              value={current[slider.key]}
              onInput={(e) => look(sliderPatch(slider.key, Number(e.currentTarget.value)))}
            />
          </label>
        ))}
      </Block>
    </>
  );
}
