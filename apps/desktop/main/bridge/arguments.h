// Decoding a command's arguments from its payload: looked up by key in the
// declared order, the first failure ending the call with the framework's
// "invalid args" text and the JSON reader's reason.
#pragma once

#include "apps/desktop/client/calls/call_record.h"
#include "apps/desktop/client/people/contact_patch.h"
#include "apps/desktop/main/bridge/command_table.h"
#include "apps/desktop/main/bridge/file_filters.h"
#include "apps/desktop/main/bridge/invoke.h"
#include "apps/desktop/store/settings.h"
#include "proto/call_signal.h"
#include "proto/group_patch.h"
#include "proto/text_extra.h"
#include "base/result.h"
#include "base/secret_bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumbrio::bridge {

// Absent optionals are monostate; records are their typed values, read by
// their own readers; secret texts are SecretBytes.
using ArgValue = std::variant<std::monostate, std::string, bool, double, std::int64_t, std::uint32_t,
                              std::vector<std::string>, std::vector<std::uint8_t>, store::Settings, SecretBytes,
                              proto::TextExtra, client::calls::CallMeta, proto::CallSignal, proto::GroupPatch,
                              client::people::ContactPatch, FileFilters>;

// The decoded arguments, by their position in the command's table entry.
class Arguments {
 public:
  Arguments() = default;
  explicit Arguments(std::vector<ArgValue> values) : values_(std::move(values)) {}

  template <class T>
  const T& get(std::size_t i) const {
    return std::get<T>(values_.at(i));
  }
  // Null for an absent optional.
  template <class T>
  const T* find(std::size_t i) const {
    return std::get_if<T>(&values_.at(i));
  }
  // A copy of an optional argument; none when absent.
  template <class T>
  std::optional<T> optional(std::size_t i) const {
    const T* v = find<T>(i);
    return v ? std::optional<T>(*v) : std::nullopt;
  }
  std::size_t size() const noexcept { return values_.size(); }

 private:
  std::vector<ArgValue> values_;
};

// "invalid args `{key}` for command `{command}`: {reason}"
Error invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// A command with a secret argument has its payload's text zeroed and
// emptied once read, whether the decoding succeeded or not.
Result<Arguments> decode_arguments(const Command& command, Payload& payload);

}  // namespace lumbrio::bridge
