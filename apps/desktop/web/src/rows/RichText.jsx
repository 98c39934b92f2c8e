// A message text drawn from its rich-text nodes; peer text only ever becomes
// text nodes.
import { memo } from 'preact/compat';
import { openLink } from '../previews/PreviewCard.jsx';
import { richNodesOf } from './rich_text.js';

function onLink(event, url) {
  event.preventDefault();
  event.stopPropagation();
  openLink(url);
}

const TAGS = { b: 'strong', i: 'em', s: 's' };

function draw(nodes) {
  return nodes.map((node, i) => {
    switch (node.type) {
      case 'text':
        return node.text;
      case 'mention':
        return <span key={i} class="mention">{node.text}</span>;
      case 'code':
        return <code key={i}>{node.text}</code>;
      case 'pre':
        return <pre key={i}>{node.text}</pre>;
      case 'link':
        return (
          <a key={i} class="link" href="#" title={node.url} onClick={(event) => onLink(event, node.url)}>
            {node.url}
          </a>
        );
      default: {
        const Tag = TAGS[node.type];
        return <Tag key={i}>{draw(node.children)}</Tag>;
      }
    }
  });
}

/** The text of message `id` with the rich-text rules; mentions are marked when `mentions` is set. */
export const RichText = memo(function RichText({ id, body, mentions }) {
  return <span class="text">{draw(richNodesOf(id, body, mentions))}</span>;
});
