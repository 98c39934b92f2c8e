// Builds one visitor for std::visit out of several lambdas.
#pragma once

namespace lumbrio::testserver {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace lumbrio::testserver
