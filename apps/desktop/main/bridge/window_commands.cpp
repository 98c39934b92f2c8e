// Bodies of the window commands. Only the two opens and the drag wait for the
// shell (they answer its failure); the rest are fire-and-forget.
#include "apps/desktop/main/bridge/window_commands.h"

#include "apps/desktop/main/bridge/shell_answer.h"
#include "apps/desktop/main/call_window.h"
#include "apps/desktop/main/shell.h"

namespace lumbrio::bridge {

namespace asio = boost::asio;

namespace {

// Shared end of the commands that wait for the shell: its failure becomes the error answer,
// success becomes null. The result is taken by value, so it lives in this coroutine for as long as
// it is needed.
asio::awaitable<Answer> answered(Result<void> done) {
  if (!done) co_return error_of(done);
  co_return Answer::null();
}

}  // namespace

// The arguments are read before the wait and copied into the request. The coroutine then sleeps
// until the shell calls `done`, so a window that could not be opened is reported to the page.
asio::awaitable<Answer> call_window_open(Call& call) {
  auto& shell = *call.services.shell;
  const bool video = call.args.get<bool>(0);
  const bool ringing = call.args.get<bool>(1);
  auto ask = [&shell, video, ringing](desktop::WindowDone done) { shell.open_call_window(video, ringing, std::move(done)); };
  auto opened = co_await answer_from_shell<void>(std::move(ask));
  co_return co_await answered(std::move(opened));
}

asio::awaitable<Answer> call_window_top(Call& call) {
  call.services.shell->set_call_window_top(call.args.get<bool>(0));
  co_return Answer::null();
}

// Takes on, width, height and top, in that order. `on` also decides which rule clamps the size:
// compact_size when the window shrinks, uncompact_size when it goes back.
asio::awaitable<Answer> call_window_compact(Call& call) {
  const bool on = call.args.get<bool>(0);
  const double w = call.args.get<double>(1);
  const double h = call.args.get<double>(2);
  const desktop::CompactRequest request{.on = on,
                                        .size = on ? desktop::compact_size(w, h) : desktop::uncompact_size(w, h),
                                        .top = call.args.get<bool>(3)};
  call.services.shell->set_call_window_compact(request);
  co_return Answer::null();
}

asio::awaitable<Answer> call_window_focus(Call& call) {
  call.services.shell->focus_call_window();
  co_return Answer::null();
}

asio::awaitable<Answer> main_window_focus(Call& call) {
  call.services.shell->show_main_window();
  co_return Answer::null();
}

// Arguments 0 and 1 are the position, 2 and 3 the size. Both are clamped before the shell is
// asked, so it gets no raw number from the page.
asio::awaitable<Answer> camera_window_open(Call& call) {
  auto& shell = *call.services.shell;
  const auto position = desktop::page_point(call.args.get<double>(0), call.args.get<double>(1));
  const auto size = desktop::camera_size(call.args.get<double>(2), call.args.get<double>(3));
  auto ask = [&shell, position, size](desktop::WindowDone done) { shell.open_camera_window(position, size, std::move(done)); };
  auto opened = co_await answer_from_shell<void>(std::move(ask));
  co_return co_await answered(std::move(opened));
}

// Uses the same clamp as the opening, so a move cannot put the window where an opening could not.
asio::awaitable<Answer> camera_window_move(Call& call) {
  call.services.shell->move_camera_window(desktop::page_point(call.args.get<double>(0), call.args.get<double>(1)));
  co_return Answer::null();
}

asio::awaitable<Answer> camera_window_close(Call& call) {
  call.services.shell->close_camera_window();
  co_return Answer::null();
}

// The window to drag is the one whose page sent the command, not a fixed one. Its label is copied
// into the request, which therefore does not depend on the call.
asio::awaitable<Answer> camera_window_drag(Call& call) {
  auto& shell = *call.services.shell;
  auto ask = [&shell, label = call.invoke.caller](desktop::WindowDone done) { shell.drag_window(label, std::move(done)); };
  auto dragged = co_await answer_from_shell<void>(std::move(ask));
  co_return co_await answered(std::move(dragged));
}

}  // namespace lumbrio::bridge
