// The register of every command the pages may call: how it runs, what state it
// needs, its arguments with their types in the order they are read, the
// headers of a raw body, its body (none where it is not built yet) and
// whether the kamera window's page may call it. The
// dispatcher takes a table as a parameter; `command_table()` is the program's.
#pragma once

#include "apps/desktop/main/bridge/answer.h"

#include <boost/asio/awaitable.hpp>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>

namespace lumbrio::bridge {

struct Call;

enum class Runs { at_once, task };

// What a command takes before its arguments.
enum class Bound {
  none,
  account,         // the active account's client
  accounts,        // the accounts state itself (`a`)
  update,          // the update state (`u`)
  account_update,  // both of the above, the account first
};

enum class ArgType {
  text,
  secret_text,  // a text that never stays in memory in the clear (a password)
  opt_text,
  texts,
  boolean,
  opt_boolean,
  f64,
  i64,
  opt_i64,
  u32,
  opt_u32,
  small_uints,  // a list of integers 0-255
  // Records, each decoded by its own reader into its typed value.
  settings,
  opt_text_extra,
  opt_call_meta,
  call_signal,
  group_patch,
  contact_patch,
  opt_file_filters,  // the dialogs' [{name, extensions}]
};

// An optional argument may be absent or null; the others must be given.
constexpr bool is_optional(ArgType t) noexcept {
  switch (t) {
    case ArgType::opt_text:
    case ArgType::opt_boolean:
    case ArgType::opt_i64:
    case ArgType::opt_u32:
    case ArgType::opt_text_extra:
    case ArgType::opt_call_meta:
    case ArgType::opt_file_filters:
      return true;
    default:
      return false;
  }
}

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

inline constexpr std::size_t MAX_ARGS = 6;
inline constexpr std::size_t MAX_HEADERS = 7;
inline constexpr std::size_t MIN_NAME = 4;
inline constexpr std::size_t MAX_NAME = 25;

using Body = boost::asio::awaitable<Answer> (*)(Call&);

struct Command {
  std::string_view name;
  Runs runs = Runs::at_once;
  Bound bound = Bound::none;
  bool raw = false;  // takes raw bytes and reads `x-` headers instead of arguments
  std::array<ArgSpec, MAX_ARGS> arg_list{};
  std::size_t arg_count = 0;
  std::array<std::string_view, MAX_HEADERS> header_list{};
  std::size_t header_count = 0;
  Body body = nullptr;
  // The kamera window's page may call it too (the main window's page may call every command).
  bool kamera_page = false;

  std::span<const ArgSpec> args() const noexcept { return {arg_list.data(), arg_count}; }
  std::span<const std::string_view> headers() const noexcept { return {header_list.data(), header_count}; }

  constexpr Command with(Body b) const {
    Command c = *this;
    c.body = b;
    return c;
  }
  constexpr Command for_kamera_page() const {
    Command c = *this;
    c.kamera_page = true;
    return c;
  }
};

namespace table {

constexpr Command command(std::string_view name, Runs runs, Bound bound, std::initializer_list<ArgSpec> args) {
  if (name.size() < MIN_NAME || name.size() > MAX_NAME) throw std::logic_error("command name length");
  if (args.size() > MAX_ARGS) throw std::logic_error("too many arguments");
  Command c{.name = name, .runs = runs, .bound = bound};
  for (const ArgSpec& a : args) c.arg_list[c.arg_count++] = a;
  return c;
}

constexpr Command at_once(std::string_view name, Bound bound, std::initializer_list<ArgSpec> args = {}) {
  return command(name, Runs::at_once, bound, args);
}

constexpr Command task(std::string_view name, Bound bound, std::initializer_list<ArgSpec> args = {}) {
  return command(name, Runs::task, bound, args);
}

// Raw-body commands all run as tasks.
constexpr Command raw(std::string_view name, Bound bound, std::initializer_list<std::string_view> headers) {
  if (headers.size() > MAX_HEADERS) throw std::logic_error("too many headers");
  Command c = command(name, Runs::task, bound, {});
  c.raw = true;
  for (std::string_view h : headers) c.header_list[c.header_count++] = h;
  return c;
}

}  // namespace table

// The program's commands, the dialogs among them: what the transports serve
// and what the front end's table is held to.
std::span<const Command> command_table();

}  // namespace lumbrio::bridge
