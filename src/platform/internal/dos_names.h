// DOS names are matched against host files without regard to case (ASCII
// letters only, as DOS folds them): the DOS file services and the headless
// machine's test files both look names up this way.
#pragma once

#include <string_view>

namespace pc::detail {

constexpr bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

}  // namespace pc::detail
