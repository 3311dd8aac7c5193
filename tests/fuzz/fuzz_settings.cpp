// libFuzzer: the settings loader. Any file of up to 400 bytes as UDA.INI:
// afterwards the record lies within its ranges.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "base/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pc::headless::Session m;
  if (size > 400) return 0;
  m.write_file("UDA.INI", std::vector<uint8_t>(data, data + size));
  settings_state_reset();
  settings_build_path(m.program_path().c_str(), 6);
  settings_load();
  const int group = settings_get(SettingsField::random_group);
  const int channel = settings_get(SettingsField::midi_channel);
  const int program = settings_get(SettingsField::midi_program);
  if (group < 0 || group > 5 || channel < 1 || channel > 16 || program < 0 || program > 128) __builtin_trap();
  if (std::memchr(settings_log_filename(), 0, LOG_FILENAME_SIZE) == nullptr) __builtin_trap();
  return 0;
}
