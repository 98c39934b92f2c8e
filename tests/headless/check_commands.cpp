/*
 * Builds a command table whose bodies only answer or emit what they were given, so that a check
 * exercises arguments, dispatch and answers with little else behind them. check_commands first
 * stores the hub that emit uses, then hands out the three local commands together with the
 * program's own dialog commands.
 */
#include "tests/headless/check_commands.h"

#include "apps/desktop/main/bridge/call.h"
#include "apps/desktop/main/bridge/command_table.h"
#include "proto/json_writer.h"

#include <string>
#include <variant>
#include <vector>

namespace lumbrio::headless {
namespace {

using namespace bridge::table;
using enum bridge::ArgType;

// Bodies are plain functions: `emit` reaches the hub through this.
bridge::EventHub* check_hub = nullptr;

std::string json_string(std::string_view text) {
  proto::json::Writer w;
  w.string(text);
  return std::move(w).take();
}

boost::asio::awaitable<bridge::Answer> echo(bridge::Call& call) {
  co_return bridge::Answer::json(json_string(call.args.get<std::string>(0)));
}

// The payload has to hold bytes here: std::get throws std::bad_variant_access for any other
// alternative.
boost::asio::awaitable<bridge::Answer> echo_raw(bridge::Call& call) {
  co_return bridge::Answer::raw(SecretBytes::copy_of(std::get<SecretBytes>(call.invoke.payload).span()));
}

boost::asio::awaitable<bridge::Answer> emit(bridge::Call& call) {
  check_hub->emit(call.args.get<std::string>(0), json_string(call.args.get<std::string>(1)));
  co_return bridge::Answer::null();
}

const bridge::Command COMMANDS[] = {
    at_once("echo", bridge::Bound::none, {{"text", text}}).with(echo),
    raw("echo_raw", bridge::Bound::none, {}).with(echo_raw),
    at_once("emit", bridge::Bound::none, {{"event", text}, {"text", text}}).with(emit),
};

}  // namespace

std::span<const bridge::Command> check_commands(bridge::EventHub& hub) {
  check_hub = &hub;
  // Built on the first call and kept until the process ends, so the returned span stays valid; a
  // later call changes only the hub.
  static const std::vector<bridge::Command> with_dialogs = [] {
    std::vector<bridge::Command> all(std::begin(COMMANDS), std::end(COMMANDS));
    for (const bridge::Command& c : bridge::command_table())
      if (c.name.starts_with("dialog_")) all.push_back(c);
    return all;
  }();
  return with_dialogs;
}

}  // namespace lumbrio::headless
