import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { RichText } from '../../src/rows/RichText.jsx';
import { richNodes, richNodesOf } from '../../src/rows/rich_text.js';
import { firstLink } from '../../src/text/web_links.js';

let root;
beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(() => {
  act(() => render(null, root));
  root.remove();
});

// The drawn tree as a compact text: elements as tag(children), text nodes quoted.
function tree(node) {
  return [...node.childNodes]
    .map((child) => (child.nodeType === 3 ? JSON.stringify(child.data) : `${child.tagName.toLowerCase()}(${tree(child)})`))
    .join(' ');
}

let seq = 0;
function drawn(body, mentions = false) {
  act(() => render(<RichText id={`m${++seq}`} body={body} mentions={mentions} />, root));
  return tree(root.firstChild);
}

describe('rich text', () => {
  it.each([
    ['plain text stays as it is', 'merhaba dünya', '"merhaba dünya"'],
    ['asterisks between letters stay plain', 'a*b*c', '"a*b*c"'],
    ['an asterisk-wrapped word before more text is bold', '*çok* güzel', 'strong("çok") " güzel"'],
    ['an opening asterisk followed by a space stays plain', '* değil*', '"* değil*"'],
    ['a closing mark after white space stays plain', '*değil *', '"*değil *"'],
    ['italic with bold inside', '_bir *iki* üç_', 'em("bir " strong("iki") " üç")'],
    ['strike-through', 'şu ~eski~ yeni', '"şu " s("eski") " yeni"'],
    ['marks after punctuation count', '(*a*)', '"(" strong("a") ")"'],
    ['no style across a line break', '*a\nb*', '"*a\\nb*"'],
    ['inline code is literal', 'x `*a*` y', '"x " code("*a*") " y"'],
    ['inline code stops at a line break', '`a\nb`', '"`a\\nb`"'],
    ['a block spans lines, its first line break removed', '```\n*a*\nb```', 'pre("*a*\\nb")'],
    ['the shortest block', '```a``` x ```b```', 'pre("a") " x " pre("b")'],
    ['styles nest three deep', '*_~`x` y~_*', 'strong(em(s(code("x") " y")))'],
    ['a mark closes at its next partner', '*a _b ~c *d* c~ b_ a*', '"*a " em("b " s("c " strong("d") " c") " b") " a*"'],
  ])('%s', (_, body, expected) => {
    expect(drawn(body)).toBe(expected);
  });

  it.each([
    ['a trailing ")" stays outside', '(bkz. https://ornek.com/a)', '"(bkz. " a("https://ornek.com/a") ")"'],
    ['a trailing "." stays outside', 'http://a.b/c.', 'a("http://a.b/c") "."'],
    ['a link stops at a quote', 'x "https://a.b" y', '"x \\"" a("https://a.b") "\\" y"'],
    ['a scheme alone is no link', 'http:// yok', '"http:// yok"'],
    ['marks inside an address belong to it', 'https://a.b/*x*_y_', 'a("https://a.b/*x*_y_")'],
    ['a scheme in any letter case', 'bak HTTPS://A.b/C ve Http://d.e', '"bak " a("HTTPS://A.b/C") " ve " a("Http://d.e")'],
    ['a right-to-left override ends it', 'https://a.b/\u202egpj.exe', 'a("https://a.b/") "\u202egpj.exe"'],
    ['so do an isolate and an embedding', 'https://a.b\u2067x https://c.d\u202bx', 'a("https://a.b") "\u2067x " a("https://c.d") "\u202bx"'],
  ])('links: %s', (_, body, expected) => {
    expect(drawn(body)).toBe(expected);
    const link = root.querySelector('a');
    if (link) expect(link.title).toBe(link.textContent);
  });

  it('finds the same address for previews', () => {
    expect(firstLink('bak: https://a.b/c), ve http://d.e')).toBe('https://a.b/c');
    expect(firstLink('http://. yok')).toBeNull();
    expect(firstLink('ÖNEMLİ: HTTPS://ORNEK.COM/A.')).toBe('HTTPS://ORNEK.COM/A');
    expect(firstLink('https://ornek.com\u202emoc.kotu')).toBe('https://ornek.com');
  });

  it('highlights mentions only when the message has mentions', () => {
    expect(drawn('selam @ali.veli ve *@can*', true)).toBe('"selam " span("@ali.veli") " ve " strong(span("@can"))');
    expect(drawn('selam @ali.veli', false)).toBe('"selam @ali.veli"');
  });

  it('keeps a crafted body of failing openers as plain text', () => {
    // Openers whose partners all fail: every one is rejected on its own, the text stays whole.
    for (const body of ['*a '.repeat(5400), '`\n'.repeat(8000), '_a*~'.repeat(4000)]) {
      expect(richNodes(body)).toEqual([{ type: 'text', text: body }]);
    }
  });

  it('remembers the scan per id and body', () => {
    const first = richNodesOf('r1', '*a*', false);
    expect(richNodesOf('r1', '*a*', false)).toBe(first);
    expect(richNodesOf('r1', '*b*', false)).not.toBe(first);
  });
});
