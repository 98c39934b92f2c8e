// Runs blocking work (SQLite, Argon2id, file sealing) on the blocking pool and
// resumes the calling coroutine on its own executor afterwards. A coroutine
// that already runs on a thread of the pool (the bridge's lane) does the work
// at once: the hand-offs to another thread and back would only add waiting.
#pragma once

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace lumbrio::net {

namespace detail {

// The work is an operation whose handler completes on the coroutine's own
// executor. The frame never changes threads, so whatever touches it there (a
// cancellation emitted on its strand, above all) stays on that executor.
template <class Result, class Work>
auto blocking_operation(boost::asio::thread_pool& pool, Work work) {
  namespace asio = boost::asio;
  using Signature = std::conditional_t<std::is_void_v<Result>, void(std::exception_ptr),
                                       void(std::exception_ptr, std::optional<Result>)>;
  return asio::async_initiate<const asio::use_awaitable_t<>&, Signature>(
      [&pool, work = std::move(work)](auto handler) mutable {
        auto home = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
        asio::post(pool, [work = std::move(work), handler = std::move(handler), home]() mutable {
          std::exception_ptr error;
          if constexpr (std::is_void_v<Result>) {
            try {
              work();
            } catch (...) {
              error = std::current_exception();
            }
            asio::post(home, [handler = std::move(handler), error]() mutable { std::move(handler)(error); });
          } else {
            std::optional<Result> out;
            try {
              out.emplace(work());
            } catch (...) {
              error = std::current_exception();
            }
            asio::post(home, [handler = std::move(handler), error, out = std::move(out)]() mutable {
              std::move(handler)(error, std::move(out));
            });
          }
        });
      },
      asio::use_awaitable);
}

}  // namespace detail

template <class F>
boost::asio::awaitable<std::invoke_result_t<F>> run_blocking(boost::asio::thread_pool& pool, F f) {
  using R = std::invoke_result_t<F>;
  if (pool.get_executor().running_in_this_thread()) co_return f();
  // The frame stays alive until the handler runs, so the work may refer to f.
  auto work = [&f]() -> R { return f(); };
  if constexpr (std::is_void_v<R>) {
    co_await detail::blocking_operation<R>(pool, work);
  } else {
    co_return std::move(*co_await detail::blocking_operation<R>(pool, work));
  }
}

}  // namespace lumbrio::net
