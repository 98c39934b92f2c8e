// A dialog's answer arrives from the shell's thread at some later time
// (shell_answer.h).
#include "apps/desktop/main/bridge/dialog_commands.h"

#include "apps/desktop/main/bridge/call.h"
#include "apps/desktop/main/bridge/shell_answer.h"
#include "apps/desktop/main/bridge/texts.h"
#include "proto/json_codec.h"
#include "proto/json_writer.h"

#include <algorithm>
#include <vector>

namespace lumbrio::proto::json {
template <>
struct Record<desktop::FileFilter> {
  static constexpr std::string_view name = "FileFilter";
  static constexpr auto fields = std::tuple{field("name", &desktop::FileFilter::name),
                                            field("extensions", &desktop::FileFilter::extensions)};
};
}  // namespace lumbrio::proto::json

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
using desktop::FileDialog;

bool plain_extension(const std::string& e) {
  return !e.empty() && e.size() <= FILTER_EXTENSION_MAX_CHARS &&
         std::all_of(e.begin(), e.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

// Extensions become the dialog's patterns, so nothing but letters and digits passes.
Result<std::vector<desktop::FileFilter>> filters_of(const Call& call, std::size_t at) {
  const auto* raw = call.args.find<proto::json::RawJson>(at);
  if (!raw) return std::vector<desktop::FileFilter>{};
  auto filters = proto::json::from_json<std::vector<desktop::FileFilter>>(raw->json);
  if (!filters) return fail(FILTERS_INVALID_TEXT);
  for (const auto& f : *filters)
    if (f.extensions.empty() || !std::all_of(f.extensions.begin(), f.extensions.end(), plain_extension))
      return fail(FILTERS_INVALID_TEXT);
  return filters;
}

asio::awaitable<Result<std::vector<std::string>>> choose(Call& call, FileDialog dialog, PathUse use) {
  auto& shell = *call.services.shell;
  // Named first: g++ 12 would destroy a lambda temporary owning strings twice around the co_await.
  auto ask = [&shell, dialog = std::move(dialog)](desktop::ChosenPaths done) { shell.choose_paths(dialog, std::move(done)); };
  auto chosen = co_await answer_from_shell<std::vector<std::string>>(std::move(ask));
  if (chosen) call.services.handed->hand(*chosen, use);
  co_return chosen;
}

asio::awaitable<Answer> dialog_open(Call& call) {
  auto filters = filters_of(call, 1);
  if (!filters) co_return error_of(filters);
  const bool many = call.args.get<bool>(2);
  FileDialog dialog{.kind = many ? FileDialog::Kind::open_many : FileDialog::Kind::open_one,
                    .title = call.args.get<std::string>(0),
                    .filters = std::move(*filters),
                    .proposed_name = {}};
  auto chosen = co_await choose(call, std::move(dialog), PathUse::read);
  if (!chosen) co_return error_of(chosen);
  if (chosen->empty()) co_return Answer::null();
  co_return Answer::json(proto::json::to_json(*chosen));
}

asio::awaitable<Answer> dialog_save(Call& call) {
  auto filters = filters_of(call, 2);
  if (!filters) co_return error_of(filters);
  FileDialog dialog{.kind = FileDialog::Kind::save,
                    .title = call.args.get<std::string>(0),
                    .filters = std::move(*filters),
                    .proposed_name = call.args.optional<std::string>(1).value_or("")};
  auto chosen = co_await choose(call, std::move(dialog), PathUse::write);
  if (!chosen) co_return error_of(chosen);
  if (chosen->empty()) co_return Answer::null();
  co_return Answer::json(proto::json::to_json(chosen->front()));
}

asio::awaitable<Answer> box(Call& call, bool ok_cancel) {
  auto& shell = *call.services.shell;
  desktop::MessageBox box{.title = call.args.get<std::string>(0),
                          .text = call.args.get<std::string>(1),
                          .ok_cancel = ok_cancel,
                          .ok_text = ok_cancel ? call.args.optional<std::string>(2).value_or("") : std::string()};
  auto ask = [&shell, box = std::move(box)](desktop::BoxAnswer done) { shell.message_box(box, std::move(done)); };
  auto ok = co_await answer_from_shell<bool>(std::move(ask));
  if (!ok) co_return error_of(ok);
  if (!ok_cancel) co_return Answer::null();
  co_return Answer::json(*ok ? "true" : "false");
}

asio::awaitable<Answer> dialog_message(Call& call) { return box(call, false); }
asio::awaitable<Answer> dialog_confirm(Call& call) { return box(call, true); }

using enum ArgType;
using namespace table;

const Command DIALOGS[] = {
    task("dialog_open", Bound::none, {{"title", text}, {"filters", opt_file_filters}, {"multiple", boolean}}).with(dialog_open),
    task("dialog_save", Bound::none, {{"title", text}, {"name", opt_text}, {"filters", opt_file_filters}}).with(dialog_save),
    task("dialog_message", Bound::none, {{"title", text}, {"message", text}}).with(dialog_message),
    task("dialog_confirm", Bound::none, {{"title", text}, {"message", text}, {"ok", opt_text}}).with(dialog_confirm),
};

}  // namespace

std::span<const Command> dialog_commands() { return DIALOGS; }

std::span<const Command> page_commands() {
  static const std::vector<Command> all = [] {
    std::vector<Command> v(command_table().begin(), command_table().end());
    v.insert(v.end(), std::begin(DIALOGS), std::end(DIALOGS));
    return v;
  }();
  return all;
}

}  // namespace lumbrio::bridge
