// A parsed JSON text kept in document order: every member of every object is
// kept, repeated keys included, with the byte offset where its value ends, so
// the typed readers can refuse duplicates and report positions.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumbrio::proto::json {

enum class Kind : std::uint8_t { Null, False, True, Number, String, Array, Object };

// One value of the document in a flat, pre-order array. An object's children
// alternate key (a String node) and value; an array's children are its elements.
struct Node {
  Kind kind;
  std::uint32_t count;  // members of an object, elements of an array
  std::uint32_t end;    // index one past this node's subtree
  std::uint32_t pos;    // byte offset of the value's last character in the text
  std::uint32_t text;   // string or number text: offset into the document's buffer
  std::uint32_t len;
};

class Document;

// A value inside a document; cheap to copy, valid while the document lives.
class ValueRef {
 public:
  ValueRef(const Document& doc, std::uint32_t index) : doc_(&doc), index_(index) {}

  Kind kind() const noexcept;
  bool is_null() const noexcept { return kind() == Kind::Null; }
  // String contents (decoded) or the number's text as written.
  std::string_view text() const noexcept;
  std::uint32_t size() const noexcept;
  // The value of the last member named `key`, as a parsed tree sees it.
  std::optional<ValueRef> get(std::string_view key) const noexcept;

  const Document& document() const noexcept { return *doc_; }
  std::uint32_t index() const noexcept { return index_; }

 private:
  const Document* doc_;
  std::uint32_t index_;
};

// Where the nesting limit is applied.
enum class Nesting : std::uint8_t {
  checked,         // the whole text, as a parsed tree needs
  left_to_reader,  // only where a typed reader descends; a skipped value is not limited
};

class Document {
 public:
  // Parses one whole JSON text; trailing white space only. The error text ends
  // with " at line L column C".
  static Result<Document> parse(std::string_view text, Nesting nesting = Nesting::checked);

  Document() = default;
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;
  // Decoded texts may be decrypted content: they are zeroed when the document goes.
  ~Document();

  ValueRef root() const noexcept { return ValueRef(*this, 0); }
  const Node& node(std::uint32_t index) const noexcept { return nodes_[index]; }
  std::string_view text_of(const Node& n) const noexcept { return std::string_view(buffer_).substr(n.text, n.len); }

  // Byte offset of the opening bracket of the first value in nodes [first,
  // last) that nests deeper than MAX_DEPTH; only a document parsed with
  // Nesting::left_to_reader has any.
  std::optional<std::uint32_t> too_deep_in(std::uint32_t first, std::uint32_t last) const noexcept;
  bool has_too_deep() const noexcept { return !too_deep_.empty(); }

 private:
  friend class DocumentBuilder;
  std::vector<Node> nodes_;
  std::string buffer_;  // the text, then a few NUL bytes the parser may touch past its end
  // (node index, offset of its opening bracket) of each value one level past
  // MAX_DEPTH, in document order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> too_deep_;
};

// " at line L column C" for the character at byte `pos` of `text`.
std::string position_suffix(std::string_view text, std::uint32_t pos);

// Deepest nesting of arrays and objects a text may have.
inline constexpr int MAX_DEPTH = 127;
// Deepest nesting the parser follows at all (its stack grows with it), also
// inside a value that a typed reader skips.
inline constexpr int MAX_PARSE_DEPTH = 4096;

}  // namespace lumbrio::proto::json
