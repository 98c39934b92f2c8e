// The picture tools' bar and the panel of the tool in use: crop ratios, pens,
// the selected text, the colour adjustments.
import { t, tr } from '../i18n/translate.js';
import { isEdited, mirror, rotate } from './edit_rules.js';
import { CROP_RATIOS, PEN_COLORS, PEN_SIZES, mediaStore } from './media_store.js';

const TOOLS = [
  { id: 'crop', label: t('Kırp'), title: t('Kırp') },
  { id: 'draw', label: t('Çiz'), title: t('Çiz') },
  { id: 'text', label: t('Yazı'), title: t('Yazı ekle') },
  { id: 'adjust', label: t('Ayarla'), title: t('Işık ve renk') },
];

function Colors({ value, onPick }) {
  return (
    <div class="mc-colors">
      {PEN_COLORS.map((color) => (
        <button key={color} type="button" class={color === value ? 'mc-color on' : 'mc-color'} style={{ background: color }} title={color} aria-pressed={color === value} onClick={() => onPick(color)} />
      ))}
    </div>
  );
}

function Slider({ label, value, min, max, onInput, onStart }) {
  return (
    <label class="mc-slider">
      <span>{label}</span>
      <input type="range" min={min} max={max} value={value} title={label} onPointerDown={onStart} onInput={(e) => onInput(Number(e.currentTarget.value))} />
    </label>
  );
}

function CropPanel({ state }) {
  return (
    <div class="mc-panel">
      {CROP_RATIOS.map((r) => (
        <button key={r.label} type="button" class={state.aspect === r.ratio ? 'chip on' : 'chip'} onClick={() => mediaStore.setAspect(r.ratio)}>
          {tr(r.label)}
        </button>
      ))}
      <button type="button" class="btn" onClick={() => mediaStore.setAspect(null)}>
        {tr('Sıfırla')}
      </button>
      <button type="button" class="btn primary" onClick={() => mediaStore.setTool('none')}>
        {tr('Tamam')}
      </button>
    </div>
  );
}

function DrawPanel({ state }) {
  return (
    <div class="mc-panel">
      <Colors value={state.pen.color} onPick={(color) => mediaStore.setPen({ color })} />
      {PEN_SIZES.map((p) => (
        <button key={p.label} type="button" class={state.pen.size === p.size ? 'chip on' : 'chip'} onClick={() => mediaStore.setPen({ size: p.size })}>
          {tr(p.label)}
        </button>
      ))}
    </div>
  );
}

function TextPanel({ item, state }) {
  const text = item.edits.texts.find((x) => x.id === state.textId);
  return (
    <div class="mc-panel">
      <button type="button" class="btn" onClick={() => mediaStore.addText()}>
        {tr('Yazı ekle')}
      </button>
      {text ? (
        <>
          <input class="mc-text-input" value={text.text} maxLength={120} onInput={(e) => mediaStore.changeText(text.id, { text: e.currentTarget.value.slice(0, 120) })} />
          <Colors value={text.color} onPick={(color) => mediaStore.changeText(text.id, { color })} />
          <button type="button" class={text.bg ? 'chip on' : 'chip'} aria-pressed={text.bg} onClick={() => mediaStore.changeText(text.id, { bg: !text.bg })}>
            {tr('Arka plan')}
          </button>
          <Slider label={tr('Boyut')} value={Math.round(text.size * 100)} min={2} max={20} onStart={() => mediaStore.saveForUndo()} onInput={(v) => mediaStore.changeText(text.id, { size: v / 100 }, false)} />
          <button type="button" class="btn danger" onClick={() => mediaStore.removeText(text.id)}>
            {tr('Yazıyı sil')}
          </button>
        </>
      ) : null}
    </div>
  );
}

function AdjustPanel({ item }) {
  const adj = item.edits.adj;
  const set = (key) => (v) => mediaStore.edit((e) => ({ ...e, adj: { ...e.adj, [key]: v } }), false);
  const start = () => mediaStore.saveForUndo();
  return (
    <div class="mc-panel">
      <Slider label={tr('Parlaklık')} value={adj.b} min={50} max={150} onStart={start} onInput={set('b')} />
      <Slider label={tr('Kontrast')} value={adj.c} min={50} max={150} onStart={start} onInput={set('c')} />
      <Slider label={tr('Doygunluk')} value={adj.s} min={50} max={150} onStart={start} onInput={set('s')} />
      <button type="button" class="btn" onClick={() => mediaStore.edit((e) => ({ ...e, adj: { b: 100, c: 100, s: 100 } }))}>
        {tr('Sıfırla')}
      </button>
    </div>
  );
}

const PANELS = { crop: CropPanel, draw: DrawPanel, text: TextPanel, adjust: AdjustPanel };

export function Tools({ item, state }) {
  if (!item?.image) return null;
  const Panel = PANELS[state.tool];
  return (
    <div class="mc-tools">
      <div class="mc-toolbar">
        <button type="button" class="btn" title={tr('Döndür')} onClick={() => mediaStore.edit(rotate)}>
          {tr('Döndür')}
        </button>
        <button type="button" class="btn" title={tr('Aynala')} onClick={() => mediaStore.edit(mirror)}>
          {tr('Aynala')}
        </button>
        {TOOLS.map((tool) => (
          <button
            key={tool.id}
            type="button"
            class={state.tool === tool.id ? 'btn on' : 'btn'}
            title={tr(tool.title)}
            aria-pressed={state.tool === tool.id}
            onClick={() => mediaStore.setTool(state.tool === tool.id ? 'none' : tool.id)}
          >
            {tr(tool.label)}
          </button>
        ))}
        <button type="button" class="btn" title={tr('Geri al (Ctrl+Z)')} disabled={!item.history.length} onClick={() => mediaStore.undo()}>
          {tr('Geri al')}
        </button>
        {isEdited(item.edits) ? <span class="mc-edited">{tr('Düzenlendi')}</span> : null}
      </div>
      {Panel ? <Panel item={item} state={state} /> : null}
    </div>
  );
}
