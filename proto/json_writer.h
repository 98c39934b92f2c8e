// Compact JSON writer: no white space, members in the order they are written,
// texts escaped with lower-case hex, integers in plain decimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumbrio::proto::json {

class Writer {
 public:
  Writer() = default;
  explicit Writer(std::size_t reserve) { out_.reserve(reserve); }
  // For decrypted records and payloads: every buffer the writer outgrows, and
  // its own when it goes, is overwritten with zeros. take() hands the text on.
  static Writer secret(std::size_t reserve = 256);

  Writer(Writer&&) noexcept = default;
  Writer& operator=(Writer&&) = delete;
  ~Writer();

  void begin_object() { room(2); separate(); out_ += '{'; }
  void end_object() { room(1); out_ += '}'; }
  void begin_array() { room(2); separate(); out_ += '['; }
  void end_array() { room(1); out_ += ']'; }

  // Starts a member; the next value call writes its value.
  void key(std::string_view name);

  void string(std::string_view text);
  void u64(std::uint64_t value);
  void i64(std::int64_t value);
  void boolean(bool value);
  void null();
  // Shortest text that reads back as the same float; null when not finite.
  void f32(float value);
  // A value that is already compact JSON text.
  void raw(std::string_view json);

  const std::string& str() const& noexcept { return out_; }
  std::string take() && noexcept { return std::move(out_); }

 private:
  // A comma goes before every value except the first of a container and a member's value.
  void separate() {
    if (!out_.empty()) {
      const char last = out_.back();
      if (last != '{' && last != '[' && last != ':') out_ += ',';
    }
  }
  // Makes sure `extra` more bytes fit; a secret writer moves to a larger
  // buffer itself so that the old one can be zeroed.
  void room(std::size_t extra) {
    if (secret_ && out_.size() + extra > out_.capacity()) grow(extra);
  }
  void grow(std::size_t extra);

  std::string out_;
  bool secret_ = false;
};

// Appends `text` escaped as the inside of a JSON string.
void append_escaped(std::string& out, std::string_view text);

}  // namespace lumbrio::proto::json
