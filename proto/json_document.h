// A parsed JSON text kept in document order: every member of every object is
// kept, repeated keys included, with the byte offset where its value ends, so
// the typed readers can refuse duplicates and report positions.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

class Document {
 public:
  // Parses one whole JSON text; trailing white space only. The error text ends
  // with " at line L column C".
  static Result<Document> parse(std::string_view text);

  Document() = default;
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;
  // Decoded texts may be decrypted content: they are zeroed when the document goes.
  ~Document();

  ValueRef root() const noexcept { return ValueRef(*this, 0); }
  const Node& node(std::uint32_t index) const noexcept { return nodes_[index]; }
  std::string_view text_of(const Node& n) const noexcept { return std::string_view(buffer_).substr(n.text, n.len); }

 private:
  friend class DocumentBuilder;
  std::vector<Node> nodes_;
  std::string buffer_;
};

// " at line L column C" for the character at byte `pos` of `text`.
std::string position_suffix(std::string_view text, std::uint32_t pos);

// Deepest nesting of arrays and objects a text may have.
inline constexpr int MAX_DEPTH = 127;

}  // namespace lumbrio::proto::json
