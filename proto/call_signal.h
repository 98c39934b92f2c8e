// The signals that set up, steer and end a call between devices, relayed end to
// end inside the call payload and handed to the front end's call engine as they are.
#pragma once

#include "proto/json_codec.h"
#include "proto/json_writer.h"
#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumbrio::proto {

// One device taking part in a call.
struct Participant {
  std::string user;
  std::string device;

  friend bool operator==(const Participant&, const Participant&) = default;
};

struct Room {
  std::vector<Participant> participants;  // in stored order
  std::optional<std::string> group;       // the group the call belongs to
  bool video = false;

  friend bool operator==(const Room&, const Room&) = default;
};

namespace call_signal {
struct Offer {
  std::string sdp;
  bool video = false;
  std::optional<Room> room;
  friend bool operator==(const Offer&, const Offer&) = default;
};
struct Answer {
  std::string sdp;
  friend bool operator==(const Answer&, const Answer&) = default;
};
struct Ice {
  std::vector<std::string> candidates;  // in the sender's order
  friend bool operator==(const Ice&, const Ice&) = default;
};
struct Hangup {
  std::string reason;  // the call engine's own values
  friend bool operator==(const Hangup&, const Hangup&) = default;
};
struct Invite {  // rings
  bool video = false;
  Room room;
  friend bool operator==(const Invite&, const Invite&) = default;
};
struct Roster {  // who is in the call, or that it ended
  Room room;
  bool ended = false;
  friend bool operator==(const Roster&, const Roster&) = default;
};
struct State {  // the sender's media state
  bool muted = false;
  bool video = false;
  bool screen = false;
  friend bool operator==(const State&, const State&) = default;
};
}  // namespace call_signal

using CallSignal = std::variant<call_signal::Offer, call_signal::Answer, call_signal::Ice, call_signal::Hangup,
                                call_signal::Invite, call_signal::Roster, call_signal::State>;

namespace call_signal {
// The `signal` argument of a call command (its compact JSON text), read by the
// rules of a peer's call payload so both sides accept the same signals.
Result<CallSignal> from_command_arg(std::string_view json);
}  // namespace call_signal

// Member "signal" with the signal's object; the call payload and the front end's
// call event share it so the signal has one shape in both.
void write_signal_field(json::Writer& w, const CallSignal& signal);

}  // namespace lumbrio::proto

namespace lumbrio::proto::json {

template <>
struct Record<Participant> {
  static constexpr std::string_view name = "Participant";
  static constexpr auto fields = std::tuple{field("user", &Participant::user), field("device", &Participant::device)};
};

template <>
struct Record<Room> {
  static constexpr std::string_view name = "Room";
  static constexpr auto fields = std::tuple{
      field("participants", &Room::participants),
      field("group", &Room::group, omit_empty),
      field("video", &Room::video),
  };
};

template <>
struct Record<call_signal::Offer> {
  static constexpr std::string_view name = "CallSignal::Offer";
  static constexpr std::string_view variant = "offer";
  static constexpr auto fields = std::tuple{
      field("sdp", &call_signal::Offer::sdp),
      field("video", &call_signal::Offer::video),
      field("room", &call_signal::Offer::room, omit_empty),
  };
};

template <>
struct Record<call_signal::Answer> {
  static constexpr std::string_view name = "CallSignal::Answer";
  static constexpr std::string_view variant = "answer";
  static constexpr auto fields = std::tuple{field("sdp", &call_signal::Answer::sdp)};
};

template <>
struct Record<call_signal::Ice> {
  static constexpr std::string_view name = "CallSignal::Ice";
  static constexpr std::string_view variant = "ice";
  static constexpr auto fields = std::tuple{field("candidates", &call_signal::Ice::candidates)};
};

template <>
struct Record<call_signal::Hangup> {
  static constexpr std::string_view name = "CallSignal::Hangup";
  static constexpr std::string_view variant = "hangup";
  static constexpr auto fields = std::tuple{field("reason", &call_signal::Hangup::reason)};
};

template <>
struct Record<call_signal::Invite> {
  static constexpr std::string_view name = "CallSignal::Invite";
  static constexpr std::string_view variant = "invite";
  static constexpr auto fields =
      std::tuple{field("video", &call_signal::Invite::video), field("room", &call_signal::Invite::room)};
};

template <>
struct Record<call_signal::Roster> {
  static constexpr std::string_view name = "CallSignal::Roster";
  static constexpr std::string_view variant = "roster";
  static constexpr auto fields =
      std::tuple{field("room", &call_signal::Roster::room), field("ended", &call_signal::Roster::ended, defaulted)};
};

template <>
struct Record<call_signal::State> {
  static constexpr std::string_view name = "CallSignal::State";
  static constexpr std::string_view variant = "state";
  static constexpr auto fields = std::tuple{
      field("muted", &call_signal::State::muted),
      field("video", &call_signal::State::video),
      field("screen", &call_signal::State::screen, defaulted),
  };
};

template <>
struct Tagged<CallSignal> {
  static constexpr std::string_view name = "CallSignal";
  static constexpr std::string_view tag = "s";
};

}  // namespace lumbrio::proto::json
