/*
 * Decides at start-up where the settings are read and written, and words the complaint when saving
 * fails. The environment's choice wins, then the user's folder for an installed program, then the
 * program's own folder with the user's file as fallback.
 */
#include "shell/settings_location.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/settings.h"
#include "platform/pc.h"

namespace {

// What the install puts beside bin/ (a prefix chosen at install time too).
bool installed(const char* program_path) {
  // With an error code passed in, is_directory answers false on failure instead of throwing.
  std::error_code error;
  const std::filesystem::path bin = std::filesystem::path(program_path).parent_path();
  return std::filesystem::is_directory(bin.parent_path() / "share" / "doc" / "uda", error);
}

}  // namespace

void settings_locate(const char* program_path, int dos_major) {
  const char* chosen = std::getenv("UDA_SETTINGS");
  const std::string config = pc::user_config_directory();
  // Stays empty without a configuration folder, which rules out the installed case below.
  const std::string user_file = config.empty() ? "" : config + "/uda/UDA.INI";
  if (chosen != nullptr && chosen[0] != 0) {
    settings_use_file(chosen);
  } else if (!user_file.empty() && installed(program_path)) {
    settings_use_file(user_file.c_str());
  } else {
    settings_build_path(program_path, dos_major);
    settings_set_fallback(user_file.c_str());
  }
}

void settings_report_unsaved() {
  const char* second = settings_fallback_tried();
  std::fprintf(stderr, "uda: the settings could not be saved in %s%s%s\n", settings_path(),
               second[0] != 0 ? " or in " : "", second);
}
