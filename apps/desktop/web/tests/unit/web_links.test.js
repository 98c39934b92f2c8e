// The one link finder: the links a row shows are the ones a preview is asked
// for and the only ones a message's card may open, character for character.
import { describe, expect, it } from 'vitest';
import { textHoldsLink } from '../../src/previews/preview_state.js';
import { richNodes } from '../../src/text/rich_text.js';
import { eachLink, firstLink } from '../../src/text/web_links.js';

// The link nodes of the row's drawing, however deep.
const shown = (nodes) => nodes.flatMap((n) => (n.type === 'link' ? [n.url] : n.children ? shown(n.children) : []));

describe('the link finder', () => {
  it.each([
    ['italics end before the rest of a host', '_https://bank.example_.evil.com giriş yap', ['https://bank.example'], ['https://bank.example_.evil.com']],
    ['bold around an address', 'bak *https://example.com/a* şimdi', ['https://example.com/a'], ['https://example.com/a*']],
    ['struck through', 'eski ~https://a.b/c~ yeni', ['https://a.b/c'], ['https://a.b/c~']],
    ['marks inside an address belong to it', 'https://a.b/*x*_y_', ['https://a.b/*x*_y_'], ['https://a.b/']],
    ['round brackets and a full stop', 'şuna bak (https://a.b/c).', ['https://a.b/c'], ['https://a.b/c)', 'https://a.b/c).']],
    ['square brackets', '[https://a.b/c]', ['https://a.b/c'], ['https://a.b/c]']],
    ['trailing punctuation', 'bak: https://a.b/c!? ve "https://d.e", tamam', ['https://a.b/c', 'https://d.e'], ['https://a.b/c!?', 'https://d.e",']],
    ['schemes in any letter case', 'HTTPS://ORNEK.com/Yol ve hTtP://x.y', ['HTTPS://ORNEK.com/Yol', 'hTtP://x.y'], ['https://ornek.com/Yol']],
    ['a right-to-left override ends it', 'https://ornek.com\u202emoc.kotu', ['https://ornek.com'], ['https://ornek.com\u202emoc.kotu']],
    ['an isolate ends it', 'x https://a.b/\u2067y', ['https://a.b/'], ['https://a.b/\u2067y']],
    ['an address in code is no link', '`https://kod.example` ve https://gercek.example', ['https://gercek.example'], ['https://kod.example']],
    ['a scheme alone is none', 'http:// ve https://.', [], ['http://', 'https://']],
  ])('%s', (_, body, links, refused) => {
    expect([...eachLink(body)]).toEqual(links);
    expect(shown(richNodes(body)), 'the row shows the same links').toEqual(links);
    expect(firstLink(body)).toBe(links[0] ?? null);
    for (const url of links) expect(textHoldsLink(body, url), url).toBe(true);
    for (const url of refused) expect(textHoldsLink(body, url), url).toBe(false);
  });
});
