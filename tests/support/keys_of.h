// The key codes a user types for a text, for tests that queue keys themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace typing {

// The keys of a printable ASCII text, with their scan codes.
inline std::vector<uint16_t> keys_of(const std::string& text) {
  std::vector<uint16_t> codes;
  for (char c : text) codes.push_back(pc::headless::key_code(c));
  return codes;
}

}  // namespace typing
