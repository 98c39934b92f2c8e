// The people dialogs, each loaded on its first opening: "Kişi ekle" (also
// Ctrl+N), the information of the open conversation and its safety number.
import { registerDialog } from '../ui/dialogs.js';

registerDialog('new', { title: 'Kişi ekle', load: () => import('./AddPerson.jsx') });
registerDialog('contact', {
  title: (s) => (s.convs.get(s.active)?.group ? 'Grup bilgisi' : 'Kişi bilgisi'),
  load: () => import('./ContactDialog.jsx'),
  wide: true,
});
registerDialog('safety', { title: 'Güvenlik numarası', load: () => import('./SafetyNumber.jsx') });
