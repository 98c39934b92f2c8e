// The handlers of the payload kinds, one slot per kind in the payload's own
// order. A kind whose slot is empty is ignored (the envelope still counts as
// handled and is acknowledged). `kind_handlers()` is the one place that fills
// the slots.
#pragma once

#include "apps/desktop/client/incoming/incoming.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/store/chat_message.h"
#include "base/result.h"
#include "proto/payload.h"

#include <boost/asio/awaitable.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace lumbrio::client::incoming {

// Fixed once the payload is parsed; handed to every kind handler.
struct EnvelopeContext {
  Me me;
  std::string from_user;
  std::string from_device;
  std::int64_t ts = 0;   // the server's time of the envelope: every time a handler writes
  bool from_me = false;  // written by one of the user's own other devices
};

// Success covers every ignored payload; an error is a store or network failure.
using KindHandler =
    std::function<boost::asio::awaitable<Result<>>(Incoming&, const EnvelopeContext&, proto::Payload)>;

// A new message built for the store batch of consecutive envelopes: written
// at the batch's commit through the one storing path, then announced, and
// `once_stored` runs for it when it was new.
struct StagedMessage {
  store::ChatMessage message;
  std::string sender;  // receives the delivered receipt
  std::function<boost::asio::awaitable<void>(Incoming&, const store::ChatMessage&)> once_stored;
};

// A kind that can join the batch: builds its message without writing
// anything; none when the payload is ignored.
using StagingHandler = std::function<boost::asio::awaitable<Result<std::optional<StagedMessage>>>(
    Incoming&, const EnvelopeContext&, proto::Payload)>;

template <class Kind, class V = proto::Payload>
struct KindIndex;
template <class Kind, class... Kinds>
struct KindIndex<Kind, std::variant<Kinds...>> {
  static constexpr std::size_t value = [] {
    std::size_t i = 0;
    (void)((std::is_same_v<Kind, Kinds> ? false : (++i, true)) && ...);
    return i;
  }();
};

template <class Kind>
constexpr std::size_t kind_index_of() {
  constexpr std::size_t index = KindIndex<Kind>::value;
  static_assert(index < std::variant_size_v<proto::Payload>);
  return index;
}

class KindTable {
 public:
  // Replaces the slot's handlers, a staging one included.
  void set(std::size_t index, KindHandler handler) {
    slots_.at(index) = std::move(handler);
    staging_.at(index) = nullptr;
  }
  // `handler` serves the kind alone, `staging` inside a batch.
  void set(std::size_t index, KindHandler handler, StagingHandler staging) {
    set(index, std::move(handler));
    staging_.at(index) = std::move(staging);
  }

  // A handler of one kind, given the payload as that kind.
  template <class Kind, class F>
  void set(F handler) {
    set(kind_index_of<Kind>(), [handler](Incoming& in, const EnvelopeContext& ctx, proto::Payload payload) {
      return handler(in, ctx, std::get<Kind>(std::move(payload)));
    });
  }

  // Both for one kind, given the payload as that kind.
  template <class Kind, class F, class S>
  void set(F handler, S staging) {
    set<Kind>(std::move(handler));
    staging_.at(kind_index_of<Kind>()) = [staging](Incoming& in, const EnvelopeContext& ctx, proto::Payload payload) {
      return staging(in, ctx, std::get<Kind>(std::move(payload)));
    };
  }

  // Null for an unfilled slot.
  const KindHandler* find(std::size_t index) const {
    const auto& slot = slots_.at(index);
    return slot ? &slot : nullptr;
  }
  // Null for a kind that does not join batches.
  const StagingHandler* find_staging(std::size_t index) const {
    const auto& slot = staging_.at(index);
    return slot ? &slot : nullptr;
  }

 private:
  std::array<KindHandler, std::variant_size_v<proto::Payload>> slots_;
  std::array<StagingHandler, std::variant_size_v<proto::Payload>> staging_;
};

// Every kind built so far in its slot.
KindTable kind_handlers();

}  // namespace lumbrio::client::incoming
