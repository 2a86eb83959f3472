// A visitor made of lambdas, one for each alternative of a variant.
#pragma once

namespace fenk {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace fenk
