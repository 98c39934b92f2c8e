// What a peer sends that is drawn: A (Turkish) acts as a stranger would,
// through its own host's commands, and B (English) must stay bounded and
// truthful. A GIF of 6000 × 6000 in 200 frames as A's photo costs B's
// renderers no more than a still; a sticker whose bytes are no picture is
// dropped; a preview card opens only the link the row shows; the built-in
// stickers move under the pointer; and every control and badge of the
// viewer and the file cards reads at 4.5:1 or better in every look.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openChat, startTwoPeople, within } from './harness.js';
import { gifBomb, png } from './pictures.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'peer_pictures');

let pair;
let a;
let b;

const shot = (who, stage) => who.page.screenshot({ path: join(SHOTS, `${stage}.png`), animations: 'disabled' });
const field = (who) => who.page.locator('textarea.composer-field');
const bubble = (who, text) => who.page.locator('.bubble-row').filter({ hasText: text }).last();

/** Calls a raw-body command of `who`'s page with `bytes` first among its arguments' places. */
const raw = (who, call, args, bytes) =>
  who.page.evaluate(([c, values, data]) => window.lumbrioTest.api[c](...values.map((v) => (v === '$bytes' ? new Uint8Array(data) : v))), [call, args, [...bytes]]);
/** `raw` for a command whose answer is an own message: the page shows it as its composer would. */
const rawOwn = (who, call, args, bytes) =>
  who.page.evaluate(
    async ([c, values, data]) => {
      const { api, mainStore } = window.lumbrioTest;
      mainStore.onMessage(await api[c](...values.map((v) => (v === '$bytes' ? new Uint8Array(data) : v))));
    },
    [call, args, [...bytes]],
  );
const api = (who, call, ...args) => who.page.evaluate(([c, values]) => window.lumbrioTest.api[c](...values), [call, args]);

// The summed proportional set size (MB) of the renderers of the browser whose profile is `profile`.
function renderersMb(profile) {
  const processes = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      processes.push({ pid: Number(name), parent, args: readFileSync(`/proc/${name}/cmdline`, 'utf8') });
    } catch {
      // Gone meanwhile.
    }
  }
  const browser = processes.find((p) => p.args.includes(`--user-data-dir=${profile}`) && !p.args.includes('--type='));
  assert.ok(browser, 'the browser process');
  const tree = new Set([browser.pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const p of processes)
      if (tree.has(p.parent) && !tree.has(p.pid)) {
        tree.add(p.pid);
        grew = true;
      }
  }
  let kb = 0;
  for (const p of processes) {
    if (!tree.has(p.pid) || !p.args.includes('--type=renderer')) continue;
    try {
      kb += Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${p.pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
    } catch {
      // Gone meanwhile.
    }
  }
  return kb / 1024;
}

// Settled memory: every page has drawn, collected its garbage and handed
// back what it freed (as under memory pressure), so what stays is what is kept.
async function settledMb() {
  for (const who of [a, b]) {
    await who.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
    const session = await who.page.context().newCDPSession(who.page);
    await session.send('HeapProfiler.collectGarbage');
    await session.send('Memory.simulatePressureNotification', { level: 'critical' });
    await session.detach();
  }
  await new Promise((resolve) => setTimeout(resolve, 200));
  return renderersMb(pair.browser.profile);
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  pair = await startTwoPeople();
  ({ a, b } = pair);
  await openChat(a, b);
  await openChat(b, a);
  await field(a).fill('Merhaba');
  await field(a).press('Enter');
  await bubble(b, 'Merhaba').waitFor();
});

after(() => pair?.stop());

test("a GIF bomb as A's photo costs B's page no more than a still, and the page answers", async () => {
  const bomb = gifBomb(6000, 6000, 200, [230, 80, 40]);
  assert.ok(bomb.length < 110_000, `${bomb.length} bytes`);
  const before = await settledMb();
  await raw(a, 'setAvatarBytes', ['$bytes'], bomb);
  // B has A's photo and its header's avatar draws what the judge allows of it.
  await b.page.waitForFunction((id) => Boolean(window.lumbrioTest.mainStore.get().convs.get(id)?.avatarVer), a.id);
  const img = b.page.locator('.pane-header .avatar img');
  await img.waitFor();
  await b.page.waitForFunction((el) => el.complete, await img.elementHandle());
  const size = await img.evaluate((el) => [el.naturalWidth, el.naturalHeight]);
  assert.ok(size[0] <= 640 && size[1] <= 640, `only a still no larger than a photo is drawn: ${size}`);
  const colour = await img.evaluate((el) => {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 1;
    const g = canvas.getContext('2d');
    g.drawImage(el, el.naturalWidth / 2, el.naturalHeight / 2, 1, 1, 0, 0, 1, 1);
    return [...g.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  });
  assert.deepEqual(colour, [230, 80, 40], 'the first frame is what is drawn');
  // One decoded frame of the bomb alone is 6000 × 6000 × 4 bytes = 144 MB; what a
  // still costs beside it varies by tens of MB with the machine's load.
  const grown = (await settledMb()) - before;
  assert.ok(grown < 100, `B's renderers grew by ${grown.toFixed(0)} MB`);
  const started = Date.now();
  await within(api(b, 'appState'), 'the page answers', 2000);
  await field(b).fill('Still here');
  assert.equal(await field(b).inputValue(), 'Still here');
  await field(b).fill('');
  assert.ok(Date.now() - started < 2000, 'typing answers at once');
  await shot(b, '01-gif-bomb-avatar-bounded');
});

test('a sticker whose bytes are no picture is dropped on arrival', async () => {
  // A's library takes it by its name, as the sticker command does; B judges the bytes.
  const lib = await raw(a, 'stickerAdd', ['fav', 'kedi.png', '$bytes'], Buffer.from('<html>bu bir resim değil</html>'));
  const sticker = lib.packs.flatMap((p) => p.items).at(-1);
  const sent = await api(a, 'stickerSend', b.id, sticker.id);
  await field(a).fill('sonra');
  await field(a).press('Enter');
  await bubble(b, 'sonra').waitFor();
  await b.page.waitForFunction(
    ([conv, id]) => {
      const list = window.lumbrioTest.mainStore.get().msgs.get(conv) ?? [];
      return list.some((m) => m.body === 'sonra') && !list.some((m) => m.id === id);
    },
    [a.id, sent.id],
  );
  assert.equal(await b.page.locator('.bubble.sticker').count(), 0, 'no sticker row, not even a placeholder');
  await shot(b, '02-sticker-not-a-picture-dropped');
});

test('a preview card opens only the address the row shows as a link', async () => {
  const send = (body, url) =>
    api(a, 'sendMessage', b.id, body, null, null, null, { preview: { url, title: 'Banka girişi', site: 'bank.example', desc: 'Hesabına gir' } });
  // The card names an address the row does not show: no card at all.
  await send('_https://bank.example_.evil.com giriş yap', 'https://bank.example_.evil.com');
  const tricked = bubble(b, 'giriş yap');
  await tricked.waitFor();
  assert.deepEqual(await tricked.locator('.link').evaluateAll((links) => links.map((l) => l.title)), ['https://bank.example']);
  assert.equal(await tricked.locator('em .link').count(), 1, 'the link stands in the italics');
  assert.equal(await tricked.locator('.link-preview').count(), 0);

  // The card names the link the row shows: it opens exactly that.
  await send('bak *https://example.com/a* şimdi', 'https://example.com/a');
  const honest = bubble(b, 'şimdi');
  await honest.locator('.link-preview').waitFor();
  const shown = await honest.locator('.link').evaluateAll((links) => links.map((l) => l.title));
  assert.deepEqual(shown, ['https://example.com/a']);
  assert.equal(await honest.locator('.link-preview').getAttribute('title'), shown[0]);
  const from = b.commands.length;
  await honest.locator('.link-preview').click();
  await within(
    (async () => {
      while (!b.commands.slice(from).some((c) => c.cmd === 'open_link')) await new Promise((r) => setTimeout(r, 20));
    })(),
    'open_link',
  );
  assert.deepEqual(b.commands.slice(from).filter((c) => c.cmd === 'open_link').map((c) => c.args.url), ['https://example.com/a']);
  await b.page.locator('.toast').waitFor({ state: 'detached' }).catch(() => {});
  await shot(b, '03-preview-card-matches-link');
});

// A WebP's frames: ANMF chunks of an animation, one for a still.
const framesOf = (bytes) => {
  let count = 0;
  for (let at = 12; at + 8 <= bytes.length; ) {
    const kind = bytes.toString('ascii', at, at + 4);
    const length = bytes.readUInt32LE(at + 4);
    if (kind === 'ANMF') count++;
    at += 8 + length + (length % 2);
  }
  return Math.max(count, 1);
};

test('a built-in sticker is still until the pointer is over it, and then moves', async () => {
  await b.page.locator('.emoji-button').click();
  const picker = b.page.locator('.picker');
  await picker.getByRole('tab', { name: 'Sticker', exact: true }).click();
  const head = picker.locator('.panel-head').filter({ hasText: '· 83' });
  const panel = picker.locator('.panel-lines');
  while (!(await head.isVisible())) {
    const moved = await panel.evaluate((el) => {
      const top = el.scrollTop;
      el.scrollTop += el.clientHeight / 2;
      return el.scrollTop !== top;
    });
    if (!moved) break;
    await b.page.evaluate(() => new Promise(requestAnimationFrame));
  }
  const cell = picker.locator('.sticker-cell.builtin').first();
  const img = cell.locator('img');
  const still = await img.getAttribute('src');
  assert.match(still, /-p\.webp$/);
  await cell.hover();
  await b.page.waitForFunction((el) => !el.getAttribute('src').endsWith('-p.webp') && el.complete, await img.elementHandle());
  const moving = await img.getAttribute('src');
  const fetched = (url) => b.page.evaluate(async (u) => [...new Uint8Array(await (await fetch(u)).arrayBuffer())], url);
  const [preview, animated] = [Buffer.from(await fetched(still)), Buffer.from(await fetched(moving))];
  assert.equal(framesOf(preview), 1, 'the preview is still');
  assert.ok(framesOf(animated) >= 8, `the sticker moves: ${framesOf(animated)} frames`);
  await shot(b, '04-builtin-sticker-animates-on-hover');
  await b.page.keyboard.press('Escape');
  await picker.waitFor({ state: 'detached' });
});

// Within the page: the worst contrast of each control and badge over every
// mode, palette, accent and own-bubble colour, against what lies under it
// (every layer down to the page, each stop of a gradient counted).
function worstContrasts() {
  const parse = (text) => {
    const m = /rgba?\(([^)]+)\)/.exec(text);
    if (!m) return null;
    const [r, g, b, a = 1] = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
    return { r, g, b, a };
  };
  const over = (top, under) => ({
    r: top.r * top.a + under.r * (1 - top.a),
    g: top.g * top.a + under.g * (1 - top.a),
    b: top.b * top.a + under.b * (1 - top.a),
    a: 1,
  });
  const luminance = ({ r, g, b }) => {
    const lin = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const ratio = (x, y) => {
    const [hi, lo] = [luminance(x), luminance(y)].sort((p, q) => q - p);
    return (hi + 0.05) / (lo + 0.05);
  };
  // Every colour the element may stand on: its layers from the page up, each gradient stop a case of its own.
  const grounds = (el) => {
    const chain = [];
    for (let n = el; n; n = n.parentElement) chain.unshift(n);
    let cases = [{ r: 255, g: 255, b: 255, a: 1 }];
    for (const n of chain) {
      const style = getComputedStyle(n);
      const layers = [];
      for (const g of style.backgroundImage.matchAll(/(?:linear|radial)-gradient\((.*?)\)(?=,\s*(?:linear|radial)|$)/g)) {
        const stops = [...g[1].matchAll(/rgba?\([^)]+\)/g)].map((s) => parse(s[0]));
        if (stops.length) layers.push(stops);
      }
      const colour = parse(style.backgroundColor);
      if (colour && colour.a > 0) cases = cases.map((c) => over(colour, c));
      for (const stops of layers) cases = cases.flatMap((c) => stops.map((s) => over(s, c)));
      if (cases.length > 64) cases = cases.slice(0, 64);
    }
    return cases;
  };
  const root = document.documentElement;
  const saved = { ...root.dataset };
  const PALETTES = ['default', 'midnight', 'graphite', 'forest', 'rose', 'paper', 'amoled'];
  const ACCENTS = ['violet', 'blue', 'teal', 'green', 'orange', 'pink', 'red'];
  const BUBBLES = ['accent', 'blue', 'green', 'purple', 'pink', 'orange', 'teal', 'gray'];
  const targets = [...document.querySelectorAll('.viewer .btn, .file-card .btn, .file-icon')];
  const worst = new Map();
  for (const mode of ['dark', 'light'])
    for (const palette of PALETTES)
      for (const accent of ACCENTS)
        for (const bubble of BUBBLES) {
          Object.assign(root.dataset, { mode, palette, accent, bubbleColor: bubble });
          for (const el of targets) {
            const text = parse(getComputedStyle(el).color);
            const name = `${el.closest('.own') ? 'own ' : ''}${el.closest('.viewer') ? 'viewer ' : ''}"${el.textContent.trim()}"`;
            for (const ground of grounds(el)) {
              const r = ratio(over(text, ground), ground);
              if (!worst.has(name) || r < worst.get(name).ratio) worst.set(name, { ratio: r, look: `${mode} ${palette} ${accent} ${bubble}` });
            }
          }
        }
  for (const key of Object.keys(root.dataset)) delete root.dataset[key];
  Object.assign(root.dataset, saved);
  return [...worst].map(([name, w]) => ({ name, ...w }));
}

test('the viewer and the file cards read at 4.5:1 in every look', async () => {
  const PDF = Buffer.from('%PDF-1.4\n' + 'rapor '.repeat(100) + '\n%%EOF\n');
  await rawOwn(a, 'sendFileBytes', [b.id, 'rapor.pdf', '$bytes'], PDF);
  await rawOwn(a, 'sendFileBytes', [b.id, 'manzara.png', '$bytes'], png(64, 48, [40, 120, 200]));
  await bubble(a, 'rapor.pdf').locator('.file-card').getByRole('button', { name: 'Aç', exact: true }).waitFor();
  await bubble(b, 'rapor.pdf').locator('.file-card').getByRole('button', { name: 'Download', exact: true }).waitFor();
  await b.page.locator('.att-picture .att-full img').last().waitFor();
  await b.page.locator('.att-full').last().click();
  await b.page.locator('.viewer .viewer-picture').waitFor();

  const seen = { a: await a.page.evaluate(worstContrasts), b: await b.page.evaluate(worstContrasts) };
  const names = [...seen.a, ...seen.b].map((w) => w.name);
  for (const wanted of ['own "Aç"', 'own "Kaydet"', 'own "PDF"', '"Download"', '"PDF"', 'viewer "Save"', 'viewer "Close (Esc)"'])
    assert.ok(names.includes(wanted), `${wanted} among ${names.join(', ')}`);
  for (const w of [...seen.a, ...seen.b]) assert.ok(w.ratio >= 4.5, `${w.name}: ${w.ratio.toFixed(2)}:1 in ${w.look}`);
  await shot(b, '05-viewer-buttons-readable');
  await b.page.keyboard.press('Escape');
});
