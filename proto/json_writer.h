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

  void begin_object() { separate(); out_ += '{'; }
  void end_object() { out_ += '}'; }
  void begin_array() { separate(); out_ += '['; }
  void end_array() { out_ += ']'; }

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
  void write_escaped(std::string_view text);

  std::string out_;
};

// Appends `text` escaped as the inside of a JSON string.
void append_escaped(std::string& out, std::string_view text);

}  // namespace lumbrio::proto::json
