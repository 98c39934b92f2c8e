// The "contact" dialog: a one-to-one contact's information, or for a group
// conversation the group information.
import { GroupInfo } from '../groups/GroupInfo.jsx';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { ContactInfo } from './ContactInfo.jsx';

export default function ContactDialog({ onClose }) {
  const active = useField(mainStore, 'active');
  const conv = useField(mainStore, 'convs').get(active);
  if (!conv) return null;
  return conv.group ? <GroupInfo key={conv.userId} conv={conv} onClose={onClose} /> : <ContactInfo conv={conv} onClose={onClose} />;
}
