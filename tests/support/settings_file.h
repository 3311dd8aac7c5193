// The bytes of a settings file for a test: the defaults with some fields set.
// The record in memory is put back to its defaults afterwards, so the file is
// what the program reads at start.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/settings.h"

inline std::vector<uint8_t> settings_file_with(
    std::initializer_list<std::pair<SettingsField, int>> fields = {}) {
  settings_defaults();
  for (const auto& [field, value] : fields) settings_set(field, value);
  std::vector<uint8_t> bytes(settings.bytes, settings.bytes + SETTINGS_SIZE);
  settings_defaults();
  return bytes;
}
