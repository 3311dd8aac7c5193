// Which settings file is read and which one written: an installed program,
// a portable copy in a folder that takes files or not, the user's file, and
// UDA_SETTINGS. Files are told apart by the MIDI channel they hold.
#include "shell/settings_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings.h"
#include "platform/headless/headless.h"

namespace {

using pc::headless::FaultKind;
using pc::headless::FileOp;
using pc::headless::Session;

// Builds the record in the global settings and returns a copy of its bytes. The globals keep the
// given channel, so a caller that needs a clean state must call settings_defaults() afterwards.
std::vector<uint8_t> file_with_channel(int channel) {
  settings_defaults();
  settings_set(SettingsField::midi_channel, channel);
  return {settings.bytes, settings.bytes + SETTINGS_SIZE};
}

// Both paths are relative to the session's own directory.
constexpr const char* USER_FILE = "config/uda/UDA.INI";
constexpr const char* INSTALLED_BIN = "prefix/bin";

struct Case {
  const char* name;
  bool installed;
  int beside, user, chosen;  // channel of each file there at start (0: none)
  bool folder_read_only;     // the program's folder takes no new file
  int read;                  // channel found at start (1: the defaults)
  const char* written;       // the one file that holds the new record
};

// The channel numbers show which file won: 3 lies beside the program, 5 in the user's place and 7
// where UDA_SETTINGS points. Reading 5 in the second case means that an installed program ignored
// the file beside it.
const Case CASES[] = {
    {"installed, first start", true, 0, 0, 0, false, 1, USER_FILE},
    {"installed, never beside itself", true, 3, 5, 0, false, 5, USER_FILE},
    {"portable, writable folder", false, 0, 0, 0, false, 1, "UDA.INI"},
    {"portable, its own file first", false, 3, 5, 0, false, 3, "UDA.INI"},
    {"portable, read-only folder, writable file", false, 3, 0, 0, true, 3, "UDA.INI"},
    {"portable, read-only folder, no file", false, 0, 0, 0, true, 1, USER_FILE},
    {"portable, the user's file when none beside", false, 0, 5, 0, false, 5, USER_FILE},
    {"UDA_SETTINGS", false, 3, 5, 7, false, 7, "chosen.ini"},
    {"UDA_SETTINGS, installed", true, 3, 5, 7, false, 7, "chosen.ini"},
};

TEST(SettingsLocation, WhereTheSettingsAreReadAndWritten) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    // The cases share one process, so the location found by the previous one has to be forgotten
    // first.
    settings_state_reset();
    Session m;
    const std::string bin = c.installed ? m.dir() + "/" + INSTALLED_BIN : m.dir();
    const std::string beside = c.installed ? std::string(INSTALLED_BIN) + "/UDA.INI" : "UDA.INI";
    // Besides its place in prefix/bin, an installed program is set apart here by the share/doc/uda
    // folder next to bin. A portable case has neither.
    if (c.installed) std::filesystem::create_directories(m.path("prefix/share/doc/uda"));
    std::filesystem::create_directories(bin);
    if (c.beside != 0) m.write_file(beside, file_with_channel(c.beside));
    // The user's folder is made only when it holds a file. In the other cases that end in
    // USER_FILE, saving has to create it.
    if (c.user != 0) {
      std::filesystem::create_directories(m.path("config/uda"));
      m.write_file(USER_FILE, file_with_channel(c.user));
    }
    if (c.chosen != 0) {
      m.write_file("chosen.ini", file_with_channel(c.chosen));
      ::setenv("UDA_SETTINGS", m.path("chosen.ini").c_str(), 1);
    } else {
      ::unsetenv("UDA_SETTINGS");
    }
    if (c.folder_read_only) {
      // No new file in the program's folder; an existing file stays writable.
      m.fault("UDA.NEW", FileOp::CREATE, FaultKind::DENIED);
      // Creating UDA.INI is refused only when none is there. With a file present, the save must
      // fall back to writing that one, as the read-only folder case with channel 3 expects.
      if (c.beside == 0) m.fault("UDA.INI", FileOp::CREATE, FaultKind::DENIED, 1);
    }
    const std::vector<std::string> files = {beside, USER_FILE, "chosen.ini"};
    std::vector<std::vector<uint8_t>> before;
    // An empty vector stands for a missing file, so the later comparison also notices a file that
    // appeared.
    for (const std::string& f : files) before.push_back(m.file_exists(f) ? m.file_bytes(f) : std::vector<uint8_t>{});

    // Needed after file_with_channel, which left its channel in the globals; otherwise a case
    // without a file would not read the default 1. Locating must come before loading.
    settings_defaults();
    settings_locate((bin + "/uda").c_str(), 6);
    settings_load();
    EXPECT_EQ(settings_get(SettingsField::midi_channel), c.read);
    // No file starts with channel 16, so finding it afterwards proves which one was written.
    settings_set(SettingsField::midi_channel, 16);
    EXPECT_EQ(settings_save(), 0);
    m.clear_faults();

    const std::vector<uint8_t> saved = file_with_channel(16);
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i]);
      if (files[i] == c.written) {
        EXPECT_EQ(m.file_bytes(files[i]), saved);
      } else {
        // Each file other than the expected one must be unchanged, or still missing.
        EXPECT_EQ(m.file_exists(files[i]) ? m.file_bytes(files[i]) : std::vector<uint8_t>{}, before[i]);
      }
    }
    // The temporary name must not be left behind, whether the save went through it or not.
    EXPECT_FALSE(m.file_exists(c.installed ? std::string(INSTALLED_BIN) + "/UDA.NEW" : "UDA.NEW"));
  }
  ::unsetenv("UDA_SETTINGS");
}

TEST(SettingsLocation, NowhereToSaveSaysWhereItTried) {
  settings_state_reset();
  Session m;
  ::unsetenv("UDA_SETTINGS");
  m.fault("UDA.NEW", FileOp::CREATE, FaultKind::DENIED);
  m.fault("UDA.INI", FileOp::CREATE, FaultKind::DENIED);
  // With the folder refused, the user's file has no place either, so all the places for saving
  // fail.
  m.fault("uda", FileOp::MKDIR, FaultKind::DENIED);
  settings_locate(m.program_path().c_str(), 6);
  settings_load();
  EXPECT_NE(settings_save(), 0);
  testing::internal::CaptureStderr();
  settings_report_unsaved();
  // The message names both places, the program's folder first.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "uda: the settings could not be saved in " + m.path("UDA.INI") + " or in " + m.path(USER_FILE) +
                "\n");
  EXPECT_FALSE(m.file_exists("UDA.INI"));
  EXPECT_FALSE(m.file_exists("config/uda"));
}

}  // namespace
