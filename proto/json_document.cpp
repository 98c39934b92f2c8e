// Builds the document from RapidJSON's SAX reader; the stream's Tell() gives
// the offset of every event.
#include "proto/json_document.h"

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lumbrio::proto::json {

// RapidJSON's in-place stream without its copy optimisation, under which the
// reader advances a local copy and Tell() on ours would lag behind the events.
struct InPlaceStream : rapidjson::InsituStringStream {
  using rapidjson::InsituStringStream::InsituStringStream;
};

}  // namespace lumbrio::proto::json

template <>
struct rapidjson::StreamTraits<lumbrio::proto::json::InPlaceStream> {
  enum { copyOptimization = 0 };
};

namespace lumbrio::proto::json {

class DocumentBuilder {
 public:
  using Ch = char;

  // `unicode_escapes`: the text holds "\u", so a string may hold a decoded surrogate.
  DocumentBuilder(Document& doc, InPlaceStream& stream, Nesting nesting, bool unicode_escapes)
      : doc_(doc),
        stream_(stream),
        limit_(nesting == Nesting::checked ? MAX_DEPTH : MAX_PARSE_DEPTH),
        unicode_escapes_(unicode_escapes) {}

  bool Null() { return leaf(Kind::Null); }
  bool Bool(bool b) { return leaf(b ? Kind::True : Kind::False); }
  // A number stays where it was written and ends where the stream stands (the
  // reader's own pointer for it assumes the copy optimisation).
  bool RawNumber(const char*, rapidjson::SizeType length, bool) {
    return leaf(Kind::Number, doc_.buffer_.data() + stream_.Tell() - length, length);
  }
  bool String(const char* str, rapidjson::SizeType length, bool) {
    return !lone_surrogate(str, length) && leaf(Kind::String, str, length);
  }
  bool Key(const char* str, rapidjson::SizeType length, bool) {
    if (lone_surrogate(str, length)) return false;
    add(Kind::String, str, length);
    ++doc_.nodes_[open_.back()].count;
    return true;
  }
  bool StartObject() { return open(Kind::Object); }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(Kind::Array); }
  bool EndArray(rapidjson::SizeType) { return close(); }

  // Unused: numbers arrive as text.
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(std::int64_t) { return false; }
  bool Uint64(std::uint64_t) { return false; }
  bool Double(double) { return false; }

  bool too_deep() const noexcept { return too_deep_; }
  bool bad_surrogate() const noexcept { return bad_surrogate_; }
  std::uint32_t too_deep_at() const noexcept { return too_deep_at_; }

 private:
  // RapidJSON lets a lone trailing surrogate escape through as the bytes
  // ED B0..BF xx, which are not UTF-8; a valid pair never decodes to ED A0..BF.
  // Only a \u escape can give them: the text itself is valid UTF-8.
  bool lone_surrogate(const char* str, std::uint32_t length) {
    if (!unicode_escapes_) return false;
    const char* end = str + length;
    for (const char* p = str; (p = static_cast<const char*>(std::memchr(p, 0xED, end - p))) != nullptr; ++p) {
      if (p + 1 < end && static_cast<unsigned char>(p[1]) >= 0xA0) {
        bad_surrogate_ = true;
        return true;
      }
    }
    return false;
  }

  std::uint32_t last_pos() const noexcept { return static_cast<std::uint32_t>(stream_.Tell() - 1); }

  void add(Kind kind, const char* str = nullptr, std::uint32_t length = 0) {
    // Strings and numbers are decoded in place, inside the document's buffer.
    const auto offset = str ? static_cast<std::uint32_t>(str - doc_.buffer_.data()) : 0u;
    Node n{kind, 0, 0, last_pos(), offset, length};
    n.end = static_cast<std::uint32_t>(doc_.nodes_.size() + 1);
    doc_.nodes_.push_back(n);
  }
  bool leaf(Kind kind, const char* str = nullptr, std::uint32_t length = 0) {
    count_element();
    add(kind, str, length);
    return true;
  }
  void count_element() {
    if (!open_.empty() && doc_.nodes_[open_.back()].kind == Kind::Array) ++doc_.nodes_[open_.back()].count;
  }
  bool open(Kind kind) {
    if (open_.size() >= limit_) {
      too_deep_ = true;
      too_deep_at_ = last_pos();
      return false;
    }
    if (open_.size() == static_cast<std::size_t>(MAX_DEPTH))
      doc_.too_deep_.emplace_back(static_cast<std::uint32_t>(doc_.nodes_.size()), last_pos());
    count_element();
    open_.push_back(static_cast<std::uint32_t>(doc_.nodes_.size()));
    add(kind);
    return true;
  }
  bool close() {
    Node& n = doc_.nodes_[open_.back()];
    n.end = static_cast<std::uint32_t>(doc_.nodes_.size());
    n.pos = last_pos();
    open_.pop_back();
    return true;
  }

  Document& doc_;
  InPlaceStream& stream_;
  const std::size_t limit_;
  const bool unicode_escapes_;
  std::vector<std::uint32_t> open_;
  bool too_deep_ = false;
  bool bad_surrogate_ = false;
  std::uint32_t too_deep_at_ = 0;
};

namespace {

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates,
// nothing above U+10FFFF (RapidJSON's own check, run over ASCII a word at a time).
bool is_utf8(std::string_view text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        p += 8;
        continue;
      }
    }
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::ptrdiff_t tail = 0;
    unsigned lo = 0x80, hi = 0xBF;  // range of the first continuation byte
    if (c >= 0xC2 && c <= 0xDF) {
      tail = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      tail = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      tail = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (end - p <= tail || p[1] < lo || p[1] > hi) return false;
    for (std::ptrdiff_t i = 2; i <= tail; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += tail + 1;
  }
  return true;
}

const char* syntax_error_text(rapidjson::ParseErrorCode code, bool at_end) {
  using namespace rapidjson;
  if (at_end) {
    switch (code) {
      case kParseErrorStringMissQuotationMark:
      case kParseErrorStringEscapeInvalid:
      case kParseErrorStringUnicodeEscapeInvalidHex:
        return "EOF while parsing a string";
      case kParseErrorObjectMissName:
      case kParseErrorObjectMissColon:
      case kParseErrorObjectMissCommaOrCurlyBracket:
        return "EOF while parsing an object";
      case kParseErrorArrayMissCommaOrSquareBracket:
        return "EOF while parsing a list";
      default:
        return "EOF while parsing a value";
    }
  }
  switch (code) {
    case kParseErrorDocumentEmpty: return "EOF while parsing a value";
    case kParseErrorDocumentRootNotSingular: return "trailing characters";
    case kParseErrorValueInvalid: return "expected value";
    case kParseErrorObjectMissName: return "key must be a string";
    case kParseErrorObjectMissColon: return "expected `:`";
    case kParseErrorObjectMissCommaOrCurlyBracket: return "expected `,` or `}`";
    case kParseErrorArrayMissCommaOrSquareBracket: return "expected `,` or `]`";
    case kParseErrorStringUnicodeEscapeInvalidHex: return "invalid escape";
    case kParseErrorStringUnicodeSurrogateInvalid: return "lone leading surrogate in hex escape";
    case kParseErrorStringEscapeInvalid: return "invalid escape";
    case kParseErrorStringMissQuotationMark: return "EOF while parsing a string";
    case kParseErrorStringInvalidEncoding: return "invalid unicode code point";
    case kParseErrorNumberTooBig: return "number out of range";
    case kParseErrorNumberMissFraction:
    case kParseErrorNumberMissExponent: return "invalid number";
    default: return "invalid JSON";
  }
}

}  // namespace

std::string position_suffix(std::string_view text, std::uint32_t pos) {
  std::uint32_t line = 1;
  std::size_t line_start = 0;
  const std::size_t stop = std::min<std::size_t>(pos, text.size());
  for (std::size_t i = 0; i < stop; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  const std::size_t column = text.empty() ? 0 : stop - line_start + 1;
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

// RapidJSON's parse stack holds every decoded string and number on its way
// into the document, so its blocks are zeroed before they go back.
class ZeroingAllocator {
 public:
  static constexpr bool kNeedFree = true;

  void* Malloc(std::size_t size) {
    if (size == 0) return nullptr;
    auto* base = static_cast<unsigned char*>(std::malloc(size + HEADER));
    if (!base) return nullptr;
    std::memcpy(base, &size, sizeof size);
    return base + HEADER;
  }
  void* Realloc(void* old, std::size_t old_size, std::size_t new_size) {
    void* moved = Malloc(new_size);
    if (old && moved) std::memcpy(moved, old, std::min(old_size, new_size));
    Free(old);
    return moved;
  }
  static void Free(void* block) {
    if (!block) return;
    unsigned char* base = static_cast<unsigned char*>(block) - HEADER;
    std::size_t size = 0;
    std::memcpy(&size, base, sizeof size);
    explicit_bzero(block, size);
    std::free(base);
  }

 private:
  static constexpr std::size_t HEADER = alignof(std::max_align_t);
};

using Reader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ZeroingAllocator>;

// Continuation bytes after the lead byte of the longest UTF-8 character.
constexpr std::size_t UTF8_TAIL_MAX = 3;

constexpr std::string_view NUMBER_CHARS = "0123456789+-.eE";

// The number text that starts at `offset`.
std::string_view number_at(std::string_view text, std::size_t offset) {
  const auto end = text.find_first_not_of(NUMBER_CHARS, offset);
  return text.substr(offset, end == std::string_view::npos ? std::string_view::npos : end - offset);
}

// A number whose digits are all zero, with an exponent: zero, however large
// the exponent (RapidJSON refuses exponents past the double range).
bool is_zero_with_exponent(std::string_view number) {
  const auto e = number.find_first_of("eE");
  if (e == std::string_view::npos) return false;
  const std::string_view digits = number.substr(0, e);
  return digits.find_first_of("123456789") == std::string_view::npos;
}

// Rewrites, in place and at the same length, the exponent of every such zero
// to zeros. Outside strings only numbers hold digits, signs, dots and "e".
void zero_exponents_of_zeros(std::string& text) {
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) continue;
    const std::string_view number = number_at(text, i);
    if (is_zero_with_exponent(number)) {
      for (std::size_t j = text.find_first_of("eE", i) + 1; j < i + number.size(); ++j)
        if (text[j] >= '0' && text[j] <= '9') text[j] = '0';
    }
    i += number.size() - 1;
  }
}

}  // namespace

Result<Document> Document::parse(std::string_view text, Nesting nesting) {
  constexpr unsigned FLAGS = rapidjson::kParseNumbersAsStringsFlag;
  Document doc;
  doc.nodes_.reserve(16 + text.size() / 8);
  // Parsed in place: one copy of the text, which the document zeroes when it
  // goes, and NUL bytes behind it that are never part of the text: RapidJSON's
  // encoding check reads and copies back the continuation bytes a lead byte
  // promises before it looks at them, also past the end of the text.
  doc.buffer_.reserve(text.size() + UTF8_TAIL_MAX);
  doc.buffer_.assign(text);
  doc.buffer_.append(UTF8_TAIL_MAX, '\0');
  InPlaceStream stream(doc.buffer_.data());
  DocumentBuilder builder(doc, stream, nesting, text.find("\\u") != std::string_view::npos);
  Reader reader;
  // RapidJSON checks the encoding one character at a time, which costs more
  // than the rest of the parse; a valid text skips that, any other one is
  // parsed with the check so that its error and position stay RapidJSON's.
  const rapidjson::ParseResult ok =
      is_utf8(text) ? reader.Parse<FLAGS | rapidjson::kParseInsituFlag>(stream, builder)
                    : reader.Parse<FLAGS | rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag>(
                          stream, builder);
  if (ok) {
    // RapidJSON's stream reads a NUL as the end of the text.
    if (stream.Tell() != text.size()) return fail("trailing characters" + position_suffix(text, stream.Tell()));
    return doc;
  }
  if (ok.Code() == rapidjson::kParseErrorNumberTooBig && is_zero_with_exponent(number_at(text, ok.Offset()))) {
    // Same length, so every position and error stays that of the text itself.
    std::string zeroed(text);
    zero_exponents_of_zeros(zeroed);
    auto reparsed = parse(zeroed, nesting);
    explicit_bzero(zeroed.data(), zeroed.size());
    return reparsed;
  }

  if (builder.too_deep()) return fail("recursion limit exceeded" + position_suffix(text, builder.too_deep_at()));
  if (builder.bad_surrogate())
    return fail("lone leading surrogate in hex escape" + position_suffix(text, static_cast<std::uint32_t>(ok.Offset() - 1)));
  const std::size_t offset = ok.Offset();
  const bool at_end = offset >= text.size();
  const char* message = ok.Code() == rapidjson::kParseErrorDocumentEmpty ? "EOF while parsing a value"
                                                                         : syntax_error_text(ok.Code(), at_end);
  // A closing bracket right after a comma: "[1,]" or {"a":1,}.
  if (!at_end && ((ok.Code() == rapidjson::kParseErrorValueInvalid && text[offset] == ']') ||
                  (ok.Code() == rapidjson::kParseErrorObjectMissName && text[offset] == '}'))) {
    std::size_t before = offset;
    while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t' || text[before - 1] == '\n' ||
                          text[before - 1] == '\r'))
      --before;
    if (before > 0 && text[before - 1] == ',') message = "trailing comma";
  }
  if (!at_end &&
      (ok.Code() == rapidjson::kParseErrorStringEscapeInvalid || ok.Code() == rapidjson::kParseErrorStringMissQuotationMark ||
       ok.Code() == rapidjson::kParseErrorStringInvalidEncoding) &&
      static_cast<unsigned char>(text[offset]) < 0x20) {
    message = "control character (\\u0000-\\u001F) found while parsing a string";
  }
  const auto pos = static_cast<std::uint32_t>(at_end ? (text.empty() ? 0 : text.size() - 1) : offset);
  return fail(message + position_suffix(text, pos));
}

Document::~Document() {
  buffer_.resize(buffer_.capacity());
  explicit_bzero(buffer_.data(), buffer_.size());
}

std::optional<std::uint32_t> Document::too_deep_in(std::uint32_t first, std::uint32_t last) const noexcept {
  const auto it = std::lower_bound(too_deep_.begin(), too_deep_.end(), first,
                                   [](const auto& entry, std::uint32_t index) { return entry.first < index; });
  if (it == too_deep_.end() || it->first >= last) return std::nullopt;
  return it->second;
}

Kind ValueRef::kind() const noexcept { return doc_->node(index_).kind; }

std::string_view ValueRef::text() const noexcept { return doc_->text_of(doc_->node(index_)); }

std::uint32_t ValueRef::size() const noexcept { return doc_->node(index_).count; }

std::optional<ValueRef> ValueRef::get(std::string_view key) const noexcept {
  const Node& obj = doc_->node(index_);
  if (obj.kind != Kind::Object) return std::nullopt;
  std::optional<ValueRef> found;
  std::uint32_t i = index_ + 1;
  while (i < obj.end) {
    const std::uint32_t value = i + 1;
    if (doc_->text_of(doc_->node(i)) == key) found = ValueRef(*doc_, value);
    i = doc_->node(value).end;
  }
  return found;
}

}  // namespace lumbrio::proto::json
