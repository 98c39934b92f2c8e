// A dialog's answer arrives from the shell's thread at some later time
// (shell_answer.h).
#include "apps/desktop/main/bridge/dialog_commands.h"

#include "apps/desktop/main/bridge/call.h"
#include "apps/desktop/main/bridge/shell_answer.h"
#include "proto/json_codec.h"
#include "proto/json_writer.h"

#include <string>
#include <vector>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
using desktop::FileDialog;

// Shared by the open and save dialogs: asks the shell, waits for its answer and registers the
// chosen paths for one use. An error from the shell is returned as it came and registers nothing.
asio::awaitable<Result<std::vector<std::string>>> choose(Call& call, FileDialog dialog, PathUse use) {
  auto& shell = *call.services.shell;
  // Named first: g++ 12 would destroy a lambda temporary owning strings twice around the co_await.
  auto ask = [&shell, dialog = std::move(dialog)](desktop::ChosenPaths done) { shell.choose_paths(dialog, std::move(done)); };
  auto chosen = co_await answer_from_shell<std::vector<std::string>>(std::move(ask));
  // Without this the file functions would refuse the paths, since they check each one against
  // `handed` for the same use. It has to happen before the answer leaves, because the page may
  // send a command with the path as soon as it has it.
  if (chosen) call.services.handed->hand(*chosen, use);
  co_return chosen;
}

// One body for both boxes; `ok_cancel` decides which arguments are read, which buttons are asked
// for and what is answered.
asio::awaitable<Answer> box(Call& call, bool ok_cancel) {
  auto& shell = *call.services.shell;
  // Argument 2 exists only in the table entry of `dialog_confirm`, so it is read only when
  // `ok_cancel` is set. When the page gives no label, the shell gets an empty text.
  desktop::MessageBox box{.title = call.args.get<std::string>(0),
                          .text = call.args.get<std::string>(1),
                          .ok_cancel = ok_cancel,
                          .ok_text = ok_cancel ? call.args.optional<std::string>(2).value_or("") : std::string()};
  auto ask = [&shell, box = std::move(box)](desktop::BoxAnswer done) { shell.message_box(box, std::move(done)); };
  auto ok = co_await answer_from_shell<bool>(std::move(ask));
  if (!ok) co_return error_of(ok);
  // A plain message has no choice to report, so the shell's value is dropped and the answer only
  // tells that the box is done.
  if (!ok_cancel) co_return Answer::null();
  co_return Answer::json(*ok ? "true" : "false");
}

}  // namespace

// Filters are argument 1 and `multiple` is argument 2 here. Absent filters become an empty list.
asio::awaitable<Answer> dialog_open(Call& call) {
  const bool many = call.args.get<bool>(2);
  FileDialog dialog{.kind = many ? FileDialog::Kind::open_many : FileDialog::Kind::open_one,
                    .title = call.args.get<std::string>(0),
                    .filters = call.args.optional<FileFilters>(1).value_or(FileFilters{}),
                    .proposed_name = {}};
  auto chosen = co_await choose(call, std::move(dialog), PathUse::read);
  if (!chosen) co_return error_of(chosen);
  // An empty list means nothing was chosen, which is not an error: the page gets null.
  if (chosen->empty()) co_return Answer::null();
  // An array in both modes, so a single choice arrives as a list of one path.
  co_return Answer::json(proto::json::to_json(*chosen));
}

// The order differs from `dialog_open`: the proposed name is argument 1 and the filters are
// argument 2. The chosen path is registered for writing, so it does not pass as a file to read on
// the strength of this dialog.
asio::awaitable<Answer> dialog_save(Call& call) {
  FileDialog dialog{.kind = FileDialog::Kind::save,
                    .title = call.args.get<std::string>(0),
                    .filters = call.args.optional<FileFilters>(2).value_or(FileFilters{}),
                    .proposed_name = call.args.optional<std::string>(1).value_or("")};
  auto chosen = co_await choose(call, std::move(dialog), PathUse::write);
  if (!chosen) co_return error_of(chosen);
  if (chosen->empty()) co_return Answer::null();
  // `front` relies on the empty check above. A save has one target, so the answer is a single
  // string and not an array.
  co_return Answer::json(proto::json::to_json(chosen->front()));
}

// Not a coroutine itself: it hands back the awaitable of `box`, which the caller awaits.
asio::awaitable<Answer> dialog_message(Call& call) { return box(call, false); }
asio::awaitable<Answer> dialog_confirm(Call& call) { return box(call, true); }

}  // namespace lumbrio::bridge
