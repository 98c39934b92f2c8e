// The content of a bubble, chosen by one table by kind. Attachments, stickers,
// voice messages, polls and plans are filled in by their own screens with
// `setContent`; until then a file shows its name and size, a poll or plan its body.
import { MessagePreview } from '../previews/PreviewCard.jsx';
import { isPlain } from '../text/rich_text.js';
import { RichText } from './RichText.jsx';

const UNITS = ['B', 'KB', 'MB', 'GB'];

export function sizeText(bytes) {
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  return (unit ? value.toFixed(1) : String(value)) + ' ' + UNITS[unit];
}

const FileText = ({ m }) =>
  m.file ? (
    <div class="file-line">
      {m.file.name} · {sizeText(m.file.size)}
    </div>
  ) : null;
const PlainBody = ({ m }) => <span class="text">{m.body}</span>;

// Kinds of content in the order a bubble looks for them; the first whose test holds draws.
const CONTENT = [
  { name: 'once', test: (m) => m.once, draw: FileText },
  { name: 'pack', test: (m) => m.kind === 'pack', draw: PlainBody },
  { name: 'sticker', test: (m) => !!m.file?.sticker, draw: FileText },
  { name: 'voice', test: (m) => !!m.file?.voice, draw: FileText },
  { name: 'file', test: (m) => !!m.file, draw: FileText },
];
const BODY = [
  { name: 'poll', test: (m) => !!m.x?.poll, draw: PlainBody },
  { name: 'plan', test: (m) => !!m.x?.plan, draw: PlainBody },
];

/** Replaces how content `name` is drawn (a component taking {m, conv}). */
export function setContent(name, draw) {
  for (const entry of [...CONTENT, ...BODY]) if (entry.name === name) entry.draw = draw;
}

// A text with no mark of the rich-text rules is drawn as it is, without a component of its own.
function text(m) {
  if (m.kind === 'pack' || !m.body) return null;
  return isPlain(m.body) ? <span class="text">{m.body}</span> : <RichText id={m.id} body={m.body} mentions={!!m.x?.mentions} />;
}

/** The content of a bubble's message `m` (a view), drawn inline into the bubble. */
export function content(m, conv) {
  const attachment = CONTENT.find((c) => c.test(m));
  const body = BODY.find((c) => c.test(m));
  const Attachment = attachment?.draw;
  const Body = body?.draw;
  const preview = m.x?.preview ? <MessagePreview m={m} /> : null;
  // A plain text alone is the common row: no fragment around it.
  if (!Attachment && !Body && !preview) return text(m);
  return (
    <>
      {Attachment ? <Attachment m={m} conv={conv} /> : null}
      {Body ? <Body m={m} conv={conv} /> : text(m)}
      {preview}
    </>
  );
}
