// Runs blocking work (SQLite, Argon2id, file sealing) on the blocking pool and
// resumes the calling coroutine on its own executor afterwards. A coroutine
// that already runs on a thread of the pool (the bridge's lane) does the work
// at once: the hand-offs to another thread and back would only add waiting.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace lumbrio::net {

template <class F>
boost::asio::awaitable<std::invoke_result_t<F>> run_blocking(boost::asio::thread_pool& pool, F f) {
  namespace asio = boost::asio;
  using R = std::invoke_result_t<F>;
  if (pool.get_executor().running_in_this_thread()) co_return f();
  auto home = co_await asio::this_coro::executor;
  // The bound executor makes the coroutine itself resume on a pool thread;
  // post(pool, use_awaitable) would only run Asio's hand-back step there.
  co_await asio::post(asio::bind_executor(pool.get_executor(), asio::use_awaitable));
  std::exception_ptr error;
  if constexpr (std::is_void_v<R>) {
    try {
      f();
    } catch (...) {
      error = std::current_exception();
    }
    co_await asio::post(home, asio::use_awaitable);
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<R> out;
    try {
      out.emplace(f());
    } catch (...) {
      error = std::current_exception();
    }
    co_await asio::post(home, asio::use_awaitable);
    if (error) std::rethrow_exception(error);
    co_return std::move(*out);
  }
}

}  // namespace lumbrio::net
