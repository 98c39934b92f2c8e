// Voice messages and the media composer between two people on two hosts of
// one test server. A's fake microphone plays a spoken WAV made when the test
// starts (espeak-ng, sox). A records and B plays; pictures chosen or dropped
// pass through the composer and reach B re-encoded as JPEG, without their
// EXIF; a recording under 0.7 s is refused.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openChat, startTwoPeople, within } from './harness.js';
import { png, withGpsExif } from './pictures.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'voice_media');
const ARRIVE_MS = 30_000;

let pair;
let a;
let b;

const shot = (who, stage) => who.page.screenshot({ path: join(SHOTS, `${stage}.png`), animations: 'disabled' });

/** A spoken sentence at 48 kHz, repeated so the fake microphone never runs dry. */
function speech(dir) {
  const raw = join(dir, 'soz.wav');
  const wav = join(dir, 'mikrofon.wav');
  execFileSync('espeak-ng', ['-v', 'tr', '-w', raw, 'Merhaba, bu bir sesli mesaj denemesidir. Bir, iki, üç, dört, beş.']);
  execFileSync('sox', [raw, '-r', '48000', '-c', '1', '-b', '16', wav, 'pad', '0', '0.3', 'repeat', '4']);
  return wav;
}

/**
 * The newest message B has of the chat with A, once its file is on B's
 * computer and, when `name` is given, has that name (else is a voice message).
 */
async function newestOnB(name = null) {
  const handle = await b.page.waitForFunction(
    ([conv, wanted]) => {
      const list = window.lumbrioTest.mainStore.get().msgs.get(conv) ?? [];
      const m = list.at(-1);
      const file = m?.file;
      return file?.local && (wanted === null ? !!file.voice : file.name === wanted) ? m : null;
    },
    [a.id, name],
    { timeout: ARRIVE_MS },
  );
  return handle.jsonValue();
}

/** The plain bytes of B's message `id`, once downloaded, with the picture's decoded size. */
function bytesOnB(id) {
  return b.page.evaluate(async (mid) => {
    const { api } = window.lumbrioTest;
    const bytes = new Uint8Array(await api.fileData(mid));
    const bitmap = await createImageBitmap(new Blob([bytes]));
    return { head: [...bytes.subarray(0, 4)], text: new TextDecoder('latin1').decode(bytes), width: bitmap.width, height: bitmap.height };
  }, id);
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  const dir = join(tmpdir(), `lumbrio-voice-${process.pid}`);
  mkdirSync(dir, { recursive: true });
  pair = await startTwoPeople({ browser: { media: true, audioFile: speech(dir) } });
  ({ a, b } = pair);
  await openChat(a, b);
  await openChat(b, a);
});

after(() => pair?.stop());

test('a 2 s recording reaches B with a 64-byte waveform and about 2,000 ms, and plays there', async () => {
  await a.page.getByTitle('Sesli mesaj kaydet', { exact: true }).click();
  const recorder = a.page.locator('.voice-recorder');
  await recorder.locator('.voice-live span').first().waitFor();
  await shot(a, '01-recording');
  // The time runs from the moment the microphone opened, which a loaded
  // two-core machine has taken longer than the default wait for.
  await recorder.locator('.voice-time').filter({ hasText: '0:02' }).waitFor({ timeout: ARRIVE_MS });
  await a.page.keyboard.press('Enter');
  await a.page.locator('textarea.composer-field').waitFor();

  const m = await newestOnB();
  assert.equal(m.file.name, 'sesli-mesaj.webm');
  assert.ok(m.file.durationMs >= 1900 && m.file.durationMs < 3500, `duration ${m.file.durationMs}`);
  const wave = Buffer.from(m.file.waveform, 'base64');
  assert.equal(wave.length, 64);
  assert.ok(wave.some((v) => v > 20), 'the spoken words show in the waveform');

  const player = b.page.locator('.voice-player').last();
  await player.getByTitle('Play', { exact: true }).click();
  await player.getByTitle('Pause', { exact: true }).waitFor();
  await shot(b, '02-voice-playing-on-B');
  await player.getByTitle('Play', { exact: true }).waitFor({ timeout: ARRIVE_MS });
});

test('a dropped PNG opens the composer and reaches B as a JPEG of at most 2048 px', async () => {
  const path = pair.onDisk('genis.png', png(3000, 1200, [30, 140, 90]));
  await a.host.drop([path]);
  const composer = a.page.locator('.media-composer');
  await composer.locator('canvas.stage-canvas').waitFor();
  assert.match(await composer.locator('.mc-title').textContent(), /1 dosya · genis\.png/);
  await shot(a, '03-media-composer');
  await composer.getByRole('button', { name: 'Gönder (Enter)' }).click();
  await composer.waitFor({ state: 'detached' });

  const m = await newestOnB('genis.jpg');
  assert.equal(m.file.mime, 'image/jpeg');
  const got = await bytesOnB(m.id);
  assert.deepEqual(got.head.slice(0, 2), [0xff, 0xd8]);
  assert.deepEqual([got.width, got.height], [2048, 819]);
});

test('a JPEG with a GPS tag, turned once in the composer, reaches B turned and without it', async () => {
  const jpeg = Buffer.from(
    await a.page.evaluate(async () => {
      const canvas = Object.assign(document.createElement('canvas'), { width: 64, height: 32 });
      const ctx = canvas.getContext('2d');
      ctx.fillStyle = '#c03';
      ctx.fillRect(0, 0, 64, 32);
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
      return [...new Uint8Array(await blob.arrayBuffer())];
    }),
  );
  const path = pair.onDisk('konum.jpg', withGpsExif(jpeg));
  await a.page.getByTitle('Dosya veya fotoğraf gönder', { exact: true }).click();
  await a.page.getByRole('menuitem', { name: 'Dosya, fotoğraf veya video' }).click();
  await a.host.answerDialog({ paths: [path] });
  const composer = a.page.locator('.media-composer');
  await composer.locator('canvas.stage-canvas').waitFor();
  await composer.getByRole('button', { name: 'Döndür' }).click();
  await composer.locator('.mc-dot').waitFor();
  await composer.locator('.mc-caption').fill('Konum bilgisi gitmesin');
  await shot(a, '04-composer-rotated');
  await a.page.keyboard.press('Enter');
  await composer.waitFor({ state: 'detached' });

  const m = await newestOnB('konum.jpg');
  assert.equal(m.body, 'Konum bilgisi gitmesin');
  const got = await bytesOnB(m.id);
  assert.equal(got.text.includes('Exif'), false, 'no Exif segment');
  assert.deepEqual([got.width, got.height], [32, 64], 'turned a quarter');
});

// Last: the page's clock is fake from here on, so that the recording lasts exactly 650 ms.
test('a 650 ms recording is not sent and says "Kayıt çok kısa"', async () => {
  const before = await a.page.evaluate((conv) => window.lumbrioTest.mainStore.get().msgs.get(conv).length, b.id);
  await a.page.clock.install();
  // Installed, the clock still runs with real time until paused.
  await a.page.clock.pauseAt(Date.now() + 1000);
  await a.page.getByTitle('Sesli mesaj kaydet', { exact: true }).click();
  await a.page.locator('.voice-recorder').waitFor();
  // The microphone is open once the first level comes; the recording started then.
  await within(
    (async () => {
      while (!(await a.page.locator('.voice-live span').count())) await a.page.clock.runFor(10);
    })(),
    'the recording starts',
  );
  await a.page.clock.runFor(550);
  await a.page.keyboard.press('Enter');
  // Effects wait for animation frames, which the fake clock runs (the toast stays 2.6 s).
  await a.page.clock.runFor(100);
  await a.page.locator('.toast').filter({ hasText: 'Kayıt çok kısa' }).waitFor();
  await shot(a, '05-too-short');
  await a.page.locator('textarea.composer-field').waitFor();
  const count = await a.page.evaluate((conv) => window.lumbrioTest.mainStore.get().msgs.get(conv).length, b.id);
  assert.equal(count, before, 'nothing was sent');
});
