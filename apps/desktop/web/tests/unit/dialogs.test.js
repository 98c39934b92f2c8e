import { describe, expect, it } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import {
  alertBox,
  chooseFile,
  chooseFiles,
  chooseSavePath,
  confirmBox,
  installNativeDialogs,
  onDroppedFiles,
} from '../../src/api/dialogs.js';
import { createFakeTransport } from '../support/fake_transport.js';

const PHOTOS = [{ name: 'Fotoğraf / video', extensions: ['jpg', 'mp4'] }];

describe('the dialog facility', () => {
  it('sends what each caller names and reads the answers the back end gives', async () => {
    const fake = createFakeTransport({
      dialog_open: (args) => (args.multiple ? ['/a', '/b'] : ['/a']),
      dialog_save: '/k/rapor.pdf',
      dialog_message: null,
      dialog_confirm: true,
    });
    useTransport(fake);
    expect(await chooseFile({ title: 'Bir', filters: PHOTOS })).toBe('/a');
    expect(await chooseFiles({ title: 'Çok' })).toEqual(['/a', '/b']);
    expect(await chooseSavePath({ title: 'Farklı kaydet', name: 'rapor.pdf' })).toBe('/k/rapor.pdf');
    expect(await confirmBox('Silinsin mi?')).toBe(true);
    expect(await alertBox('Bitti', 'Başlık')).toBe(null);
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['dialog_open', { title: 'Bir', filters: PHOTOS, multiple: false }],
      ['dialog_open', { title: 'Çok', filters: null, multiple: true }],
      ['dialog_save', { title: 'Farklı kaydet', name: 'rapor.pdf', filters: null }],
      ['dialog_confirm', { title: 'Lumbrio', message: 'Silinsin mi?', ok: null }],
      ['dialog_message', { title: 'Başlık', message: 'Bitti' }],
    ]);
  });

  it('reads a cancelled dialog as nothing chosen', async () => {
    useTransport(createFakeTransport({ dialog_open: null, dialog_save: null }));
    expect(await chooseFile({ title: 't' })).toBe(null);
    expect(await chooseFiles({ title: 't' })).toEqual([]);
    expect(await chooseSavePath({ title: 't', name: 'a' })).toBe(null);
  });

  it('hands dropped paths on and makes the page boxes native', async () => {
    const fake = createFakeTransport({ dialog_confirm: false, dialog_message: null });
    useTransport(fake);
    const dropped = [];
    const off = await onDroppedFiles((paths) => dropped.push(paths));
    fake.emit('drop', { paths: ['/x/a.png', 5] });
    fake.emit('drop', { paths: [] });
    off();
    fake.emit('drop', { paths: ['/late'] });
    expect(dropped).toEqual([['/x/a.png']]);

    const win = new EventTarget();
    installNativeDialogs(win);
    expect(await win.confirm('Emin misin?')).toBe(false);
    win.alert('Uyarı');
    expect(fake.callsOf('dialog_message')[0].args).toEqual({ title: 'Lumbrio', message: 'Uyarı' });
    const drop = new Event('drop', { cancelable: true });
    win.dispatchEvent(drop);
    expect(drop.defaultPrevented).toBe(true);
  });
});
