// A shell service answers through a callback, later and from its own thread;
// a command waits for it on its own executor, and a shell that goes without
// answering takes the waiting task with it. A cancelled wait (the back end
// stopping) ends at once with "uygulama kapanıyor"; the shell's late answer
// then goes nowhere.
#pragma once

#include "apps/desktop/main/bridge/texts.h"
#include "base/result.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <mutex>
#include <optional>

namespace lumbrio::bridge {

// Runs `ask` with a callback that resumes the waiting coroutine on its own executor.
template <class T, class Ask>
boost::asio::awaitable<Result<T>> answer_from_shell(Ask ask) {
  namespace asio = boost::asio;
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(Result<T>)>(
      [ask = std::move(ask)](auto handler) mutable {
        using Handler = decltype(handler);
        auto home = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
        auto slot = asio::get_associated_cancellation_slot(handler);
        // Whichever comes first, the answer or the cancellation, resumes the wait.
        using Home = decltype(home);
        struct Waiting {
          Home home;
          std::mutex mutex;
          std::optional<Handler> handler;
        };
        auto waiting = std::make_shared<Waiting>(std::move(home));
        waiting->handler.emplace(std::move(handler));
        auto finish = [](const std::shared_ptr<Waiting>& w, Result<T> answer) {
          std::optional<Handler> resumed;
          {
            std::lock_guard lock(w->mutex);
            if (!w->handler) return;
            resumed.emplace(std::move(*w->handler));
            w->handler.reset();
          }
          if (!resumed) return;
          asio::post(w->home, [handler = std::move(*resumed), answer = std::move(answer)]() mutable {
            std::move(handler)(std::move(answer));
          });
        };
        // The slot keeps no hold on the wait: once answered, it is gone.
        if (slot.is_connected()) {
          slot.assign([weak = std::weak_ptr<Waiting>(waiting), finish](asio::cancellation_type) {
            if (auto w = weak.lock()) finish(w, fail(CLOSING_TEXT));
          });
        }
        ask([waiting, finish](Result<T> answer) { finish(waiting, std::move(answer)); });
      },
      asio::use_awaitable);
}

}  // namespace lumbrio::bridge
