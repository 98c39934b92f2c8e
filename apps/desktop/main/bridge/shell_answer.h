// A shell service answers through a callback, later and from its own thread;
// a command waits for it on its own executor, and a shell that goes without
// answering takes the waiting task with it.
#pragma once

#include "base/result.h"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>

namespace lumbrio::bridge {

// Runs `ask` with a callback that resumes the waiting coroutine on its own executor.
template <class T, class Ask>
boost::asio::awaitable<Result<T>> answer_from_shell(Ask ask) {
  namespace asio = boost::asio;
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(Result<T>)>(
      [ask = std::move(ask)](auto handler) mutable {
        auto home = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
        auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
        ask([waiting, home](Result<T> answer) {
          asio::post(home, [waiting, answer = std::move(answer)]() mutable { std::move (*waiting)(std::move(answer)); });
        });
      },
      asio::use_awaitable);
}

}  // namespace lumbrio::bridge
