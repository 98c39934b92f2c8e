/*
 * Collects a page's meta pairs and first title by running libxml2's push parser with callbacks
 * that write into one Scan on the stack. scan_html first rewrites the numeric references the
 * parser would spoil, then feeds the text in pieces, and on_start, on_characters and on_end gather
 * values as elements go by. The title passes through the in_title and title_done flags, so the
 * callbacks rely on arriving in document order from a single parser. find_meta_value works
 * afterwards on the finished list and needs no parser.
 */
#include "apps/desktop/client/plans/html_scan.h"

#include "apps/desktop/client/plans/page_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <mutex>

namespace lumbrio::client::plans {

namespace {

void parser_ready() {
  // libxml2's global set-up must be complete before parsers run on several threads at once, and
  // previews run on a pool of two.
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

std::string_view text_of(const xmlChar* s) {
  return s == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(s));
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The state the callbacks share; libxml2 hands it back as their void pointer. It holds the parser
// too, so that on_start can stop it.
struct Scan {
  htmlParserCtxtPtr parser = nullptr;
  PageScan page;
  bool in_title = false;
  bool title_done = false;
  std::string title;
};

void on_start(void* data, const xmlChar* name, const xmlChar** attributes) {
  auto* scan = static_cast<Scan*>(data);
  const std::string_view element = text_of(name);
  // Once the first title has ended, title_done makes later ones, such as a title inside an inline
  // drawing, pass unnoticed.
  if (element == "title" && !scan->title_done) {
    scan->in_title = true;
    return;
  }
  // libxml2's HTML parser lower-cases element and attribute names, so plain comparison also
  // matches "META" and "Content".
  if (element != "meta" || attributes == nullptr) return;
  std::optional<std::string_view> key;
  std::optional<std::string_view> content;
  // The array alternates names and values and ends with a null name; an attribute written without
  // a value has a null one. The first match wins: name="a" property="b" content="c" gives ("a",
  // "c").
  for (const xmlChar** a = attributes; a[0] != nullptr; a += 2) {
    const std::string_view attribute = text_of(a[0]);
    if (a[1] == nullptr) continue;
    if (!key && (attribute == "name" || attribute == "property")) key = text_of(a[1]);
    else if (!content && attribute == "content") content = text_of(a[1]);
  }
  if (!key || !content) return;
  scan->page.metas.emplace_back(std::string(*key), std::string(*content));
  // Checked after the append, so the list can reach 201 pairs before the parser is stopped.
  if (scan->page.metas.size() > META_PAIRS_MAX) xmlStopParser(scan->parser);
}

void on_end(void* data, const xmlChar* name) {
  auto* scan = static_cast<Scan*>(data);
  if (scan->in_title && text_of(name) == "title") {
    scan->in_title = false;
    scan->title_done = true;
    // Set even when nothing stood between the tags, so an empty title element gives an empty
    // string, not an absent title.
    scan->page.title = std::move(scan->title);
  }
}

void on_characters(void* data, const xmlChar* chars, int length) {
  auto* scan = static_cast<Scan*>(data);
  // The parser may deliver one run of text in several calls, around an entity for instance, so the
  // pieces are appended.
  if (scan->in_title) scan->title.append(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(length));
}

// The parser's complaints go nowhere (never to stderr).
void quiet(void*, const char*, ...) {}

// A code point the parser takes from a numeric reference (XML's Char).
bool is_xml_char(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The value libxml2 gives the numeric reference at `at` ("&#"): its digits up
// to the first other character, growth stopped past U+10FFFF as there.
std::uint32_t reference_value(std::string_view html, std::size_t at) {
  // Skips "&#". For "&#x41;" the x selects base 16, and the digits give 4 * 16 + 1 = 65.
  std::size_t i = at + 2;
  const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
  if (hex) ++i;
  std::uint32_t value = 0;
  for (; i < html.size() && html[i] != ';'; ++i) {
    const char c = html[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    // The largest value still multiplied is 0x10FFFF, which times 16 plus 15 fits easily in 32
    // bits. Once past the limit the value stays there, so a long run of digits cannot wrap round
    // to a valid character.
    if (value < 0x110000) value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  // A reference without digits, such as "&#;", gives 0, which is_xml_char refuses, so it is
  // escaped too.
  return value;
}

// libxml2 turns a numeric reference it cannot take ("&#+65;", "&#xD800;")
// into a NUL inside an attribute value, which cuts the value there; written
// as text ("&amp;#"), such a reference stays as it was and the rest is kept.
std::string escape_bad_references(std::string_view html) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = html.find("&#"); at != std::string_view::npos; at = html.find("&#", at + 2)) {
    if (is_xml_char(reference_value(html, at))) continue;
    // In "a&#0;b" the reference is at 1: "a" and "&amp;" are written, copied becomes 2, and the
    // rest "#0;b" follows, giving "a&amp;#0;b".
    out.append(html.substr(copied, at - copied)).append("&amp;");
    copied = at + 1;
  }
  // Any replacement leaves copied at 1 or more, so 0 means nothing needed escaping.
  if (copied == 0) return std::string(html);
  out.append(html.substr(copied));
  return out;
}

}  // namespace

PageScan scan_html(std::string_view page) {
  parser_ready();
  const std::string html = escape_bad_references(page);
  htmlSAXHandler sax{};
  sax.startElement = on_start;
  sax.endElement = on_end;
  sax.characters = on_characters;
  // The HTML parser reports script and style bodies through cdataBlock; on_characters drops them
  // unless a title is open.
  sax.cdataBlock = on_characters;
  sax.warning = quiet;
  sax.error = quiet;
  sax.fatalError = quiet;
  Scan scan;
  // The text must already be UTF-8, as page_text leaves it. The encoding is fixed here and
  // HTML_PARSE_IGNORE_ENC below keeps a charset named in the page from switching the decoder.
  scan.parser = htmlCreatePushParserCtxt(&sax, &scan, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
  if (scan.parser == nullptr) return {};
  htmlCtxtUseOptions(scan.parser,
                     HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC);
  // Pushed in pieces: a length beyond int never reaches the parser at once.
  constexpr std::size_t PIECE = 1 << 20;
  // xmlStopParser sets disableSAX, so no further pieces are pushed once on_start has enough pairs.
  for (std::size_t at = 0; at < html.size() && !scan.parser->disableSAX; at += PIECE) {
    const std::size_t n = std::min(PIECE, html.size() - at);
    htmlParseChunk(scan.parser, html.data() + at, static_cast<int>(n), 0);
  }
  // The empty last chunk tells the parser that the input is over, so it handles what it still
  // holds back.
  htmlParseChunk(scan.parser, nullptr, 0, 1);
  htmlFreeParserCtxt(scan.parser);
  return std::move(scan.page);
}

std::optional<std::string> find_meta_value(const MetaList& metas, std::initializer_list<std::string_view> keys) {
  // The order of keys outranks the order in the page: with "og:title" asked for first, it wins
  // over a "twitter:title" that stands earlier. A match with empty content also ends the search.
  for (const std::string_view key : keys) {
    const auto found = std::find_if(metas.begin(), metas.end(),
                                    [&](const auto& pair) { return equals_ascii_nocase(pair.first, key); });
    if (found != metas.end()) return collapse_white_space(found->second);
  }
  return std::nullopt;
}

}  // namespace lumbrio::client::plans
