// The settings file and the session log under every file fault: missing,
// a directory in the file's place, a read-only medium, a full disk, and an
// I/O error at open, read, write and close. Whatever happens the program
// keeps running and ends with 0, shows the message the log owes the user
// (the settings file shows none of its own), and no byte either file held
// before is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "support/settings_file.h"
#include "platform/pc.h"
#include "shell/program.h"
#include "base/settings.h"
#include "tui/input.h"

namespace {

using pc::headless::FaultKind;
using pc::headless::FileOp;
using pc::headless::Session;

const char* const LOG_MESSAGES[] = {"Unable to open LOG file", "Unable to create LOG file", "Error writing LOG file"};
const KeyCode KEY_R = 0x1372, KEY_C = 0x2E63;
// An answer to the critical-error dialog that is no key: SIGTERM comes while
// it shows, and the program leaves as ESC leaves (the code is then 143).
const KeyCode SIGNAL = 0;

// A settings record unlike the defaults: channel 5, program 7, melodic
// notes 150 apart, and the log on or off.
std::vector<uint8_t> custom_record(bool log_on) {
  return settings_file_with({{SettingsField::midi_channel, 5},
                             {SettingsField::midi_program, 7},
                             {SettingsField::melodic_note_duration, 150},
                             {SettingsField::log_enabled, log_on ? 1 : 0}});
}

std::vector<uint8_t> default_record() {
  settings_defaults();
  return {settings.bytes, settings.bytes + SETTINGS_SIZE};
}

// What an earlier session left in the log.
std::string earlier_log() {
  return "            UDA version 2.0 LOG FILE, created Monday, December 21 2026\r\n\r\n"
         "|========= NEW SESSION        Monday, December 21 2026, 09:05\r\n\r\n"
         "|========= END OF SESSION    Monday, December 21 2026, 09:20\r\n\r\n\x1A";
}

// A fault and when it is set: at once, or once the program has started
// (so that only later calls meet it).
struct Fault {
  const char* file;
  FileOp op;
  FaultKind kind;
  int times;  // 0: until the end
  bool after_start = false;
};

// FIFO: a named pipe in the file's place; LINK: a symbolic link to the file
// in a folder of its own, as a dotfiles folder keeps it.
enum class Setup { NORMAL, MISSING, DIRECTORY, FIFO, LINK };
enum class Plan { EXIT, EXERCISE };  // ESC at once, or one melodic run first
// What the settings file holds afterwards: the old record untouched, the
// record of this run (the old one, with the log switched off if it failed),
// or the defaults (when the old record could not be read at start).
enum class Ini { OLD, RUN, DEFAULTS, DIRECTORY, FIFO };
// What the log holds after the earlier bytes: nothing of this session, the
// session line and what followed it without the session end (a write that
// failed at the end), the whole session ending in the end-of-file mark; or
// a directory in its place, or no log at all.
enum class Log { NOTHING, NO_END, WHOLE, DIRECTORY, ABSENT };

struct Case {
  const char* name;
  bool log_on;
  Setup ini, log;
  std::vector<Fault> faults;
  KeyCode answer;  // to the critical-error dialog: KEY_R retry, KEY_C cancel, or SIGNAL
  Plan plan;
  std::vector<std::string> want_messages;  // log messages, in order
  std::vector<std::string> want_critical;  // critical-error texts, in order
  bool want_log_on;                        // log switched on at the end (saved with the settings)
  Ini want_ini;
  Log want_log;
  bool want_block = false;  // the melodic result block in the log
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct Outcome {
  int code = -1;
  std::vector<std::string> messages, critical;
  std::string failure;
};


bool critical_dialog_shows(const Session& m) {
  const std::string row = shot(m).row(14);
  return row.find("≡ RETRY ≡") != std::string::npos && row.find("≡ CANCEL ≡") != std::string::npos;
}

// Runs the program on m, answering what comes up: the critical-error
// dialog with c.answer, a message box with ENTER, and on the main screen
// the next key of the plan. Every message and dialog text is kept.
Outcome run_case(Session& m, const Case& c) {
  Outcome out;
  std::vector<KeyCode> plan;
  if (c.plan == Plan::EXERCISE) plan = {KEY_F2, KEY_F10, KEY_ENTER};
  size_t next = 0;
  bool started = false;
  int stuck = 0;
  std::function<void()> drive = [&] {
    if (++stuck > 60) {
      out.failure = "no way out of this screen:\n" + shot(m).all();
      m.script().call([] { pc::exit(99); });
      return;
    }
    if (!started) {
      started = true;
      for (const Fault& f : c.faults)
        if (f.after_start) m.fault(f.file, f.op, f.kind, f.times);
    }
    if (critical_dialog_shows(m)) {
      out.critical.push_back(trim(shot(m).text(11, 22, 36)));
      if (c.answer == SIGNAL) {
        m.script().sigterm();
      } else {
        m.script().key(c.answer).call(drive);
      }
      return;
    }
    const std::string screen = shot(m).all();
    for (const char* text : LOG_MESSAGES) {
      if (screen.find(text) != std::string::npos) {
        out.messages.push_back(text);
        m.script().key(KEY_ENTER).call(drive);
        return;
      }
    }
    if (next < plan.size()) {
      m.script().key(plan[next++]).call(drive);
      return;
    }
    // The plan done: ESC until the main screen, and there ESC ends the program.
    m.script().key(KEY_ESC).call(drive);
  };
  m.script().call(drive);
  program_state_reset();
  const std::string path = m.program_path();
  try {
    out.code = m.run([&] { program_run(path.c_str()); });
  } catch (const pc::headless::ScriptExhausted& e) {
    out.failure = e.what();
  }
  return out;
}

std::string text_of(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The earlier log without its end-of-file mark, which the next session
// writes over.
std::string earlier_log_kept() {
  std::string s = earlier_log();
  s.pop_back();
  return s;
}

class FileFaults : public ::testing::TestWithParam<Case> {};

TEST_P(FileFaults, ProgramCarriesOnAndKeepsEveryEarlierByte) {
  const Case& c = GetParam();
  Session m;
  const std::vector<uint8_t> ini = custom_record(c.log_on);
  if (c.ini == Setup::NORMAL) m.write_file("UDA.INI", ini);
  if (c.ini == Setup::DIRECTORY) std::filesystem::create_directory(m.path("UDA.INI"));
  if (c.ini == Setup::LINK) {
    std::filesystem::create_directory(m.path("dotfiles"));
    m.write_file("dotfiles/uda.ini", ini);
    std::filesystem::create_symlink("dotfiles/uda.ini", m.path("UDA.INI"));
  }
  // The test holds the FIFO open, so that an open that reached it would not
  // wait for ever (the fault here is that it is opened at all).
  const int fifo = c.ini == Setup::FIFO && ::mkfifo(m.path("UDA.INI").c_str(), 0644) == 0
                       ? ::open(m.path("UDA.INI").c_str(), O_RDWR | O_NONBLOCK)
                       : -1;
  if (c.ini == Setup::FIFO) {
    ASSERT_GE(fifo, 0);
  }
  if (c.log == Setup::NORMAL) m.write_file("UDA.LOG", earlier_log());
  if (c.log == Setup::DIRECTORY) std::filesystem::create_directory(m.path("UDA.LOG"));
  for (const Fault& f : c.faults)
    if (!f.after_start) m.fault(f.file, f.op, f.kind, f.times);

  const Outcome out = run_case(m, c);
  m.clear_faults();
  if (fifo >= 0) ::close(fifo);
  ASSERT_EQ(out.failure, "");
  EXPECT_EQ(out.code, c.answer == SIGNAL ? 128 + 15 : 0);
  EXPECT_EQ(out.messages, c.want_messages);
  EXPECT_EQ(out.critical, c.want_critical);
  EXPECT_FALSE(m.file_exists("UDA.NEW")) << "the record written beside the settings file is left behind";

  // The settings file: a whole record, the old one or the one of this run.
  if (c.want_ini == Ini::DIRECTORY) {
    EXPECT_TRUE(std::filesystem::is_directory(m.path("UDA.INI")));
  } else if (c.want_ini == Ini::FIFO) {
    EXPECT_TRUE(std::filesystem::is_fifo(m.path("UDA.INI")));
  } else {
    std::vector<uint8_t> want = c.want_ini == Ini::DEFAULTS ? default_record() : ini;
    if (c.want_ini != Ini::OLD) {
      std::memcpy(settings.bytes, want.data(), SETTINGS_SIZE);
      settings_set(SettingsField::log_enabled, c.want_log_on ? 1 : 0);
      want.assign(settings.bytes, settings.bytes + SETTINGS_SIZE);
    }
    EXPECT_EQ(m.file_bytes("UDA.INI"), want);
  }
  if (c.ini == Setup::LINK) {
    EXPECT_TRUE(std::filesystem::is_symlink(m.path("UDA.INI"))) << "the link is replaced by a file";
    EXPECT_FALSE(m.file_exists("dotfiles/UDA.NEW"));
  }

  // The log: what was there before is still there, then this session.
  if (c.want_log == Log::DIRECTORY) {
    EXPECT_TRUE(std::filesystem::is_directory(m.path("UDA.LOG")));
    return;
  }
  if (c.want_log == Log::ABSENT) {
    EXPECT_FALSE(m.file_exists("UDA.LOG"));
    return;
  }
  const std::string log = text_of(m.file_bytes("UDA.LOG"));
  if (c.log == Setup::NORMAL) {
    ASSERT_EQ(log.compare(0, earlier_log_kept().size(), earlier_log_kept()), 0) << log;
  }
  const bool session = log.find("NEW SESSION        Tuesday") != std::string::npos;
  const bool end = log.find("END OF SESSION    Tuesday") != std::string::npos;
  const bool block = log.find("|== Melodic Intervals") != std::string::npos;
  switch (c.want_log) {
    case Log::NOTHING:
      EXPECT_TRUE(log == earlier_log() || log == earlier_log_kept()) << log;
      break;
    case Log::NO_END:
      EXPECT_TRUE(session && !end) << log;
      EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n") << log;
      break;
    case Log::WHOLE:
      EXPECT_TRUE(session && end) << log;
      EXPECT_EQ(log.substr(log.size() - 5), "\r\n\r\n\x1A") << log;
      break;
    case Log::DIRECTORY:
    case Log::ABSENT: break;
  }
  EXPECT_EQ(block, c.want_block) << log;
}

const std::string OPEN_FAILS = "Unable to open LOG file";
const std::string WRITE_FAILS = "Error writing LOG file";

const Case CASES[] = {
    // ---- the session log (the settings switch it on)
    {"LogMissing", true, Setup::NORMAL, Setup::MISSING, {}, KEY_C, Plan::EXIT, {}, {}, true, Ini::RUN, Log::WHOLE},
    {"LogIsADirectory", true, Setup::NORMAL, Setup::DIRECTORY, {}, KEY_C, Plan::EXIT, {OPEN_FAILS}, {}, false, Ini::RUN, Log::DIRECTORY},
    {"LogReadOnlyCancelled", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::OPEN, FaultKind::READ_ONLY, 0}}, KEY_C, Plan::EXIT, {},
     {"Write-protected diskette!"}, false, Ini::RUN, Log::NOTHING},
    {"LogReadOnlyRetried", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::OPEN, FaultKind::READ_ONLY, 1}}, KEY_R, Plan::EXIT, {},
     {"Write-protected diskette!"}, true, Ini::RUN, Log::WHOLE},
    {"LogDiskFullAtStart", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::WRITE, FaultKind::DISK_FULL, 0}}, KEY_C, Plan::EXIT, {WRITE_FAILS}, {}, false, Ini::RUN, Log::NOTHING},
    {"LogDiskFullForAResultBlock", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::WRITE, FaultKind::DISK_FULL, 1, true}}, KEY_C, Plan::EXERCISE, {WRITE_FAILS}, {}, true, Ini::RUN, Log::WHOLE},
    {"LogDiskFullAtTheEnd", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::WRITE, FaultKind::DISK_FULL, 0, true}}, KEY_C, Plan::EXIT, {WRITE_FAILS}, {}, true, Ini::RUN, Log::NO_END},
    {"LogOpenErrorCancelled", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::OPEN, FaultKind::IO_ERROR, 0}}, KEY_C, Plan::EXIT, {}, {"General failure"}, false, Ini::RUN, Log::NOTHING},
    {"LogOpenErrorRetried", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::OPEN, FaultKind::IO_ERROR, 1}}, KEY_R, Plan::EXIT, {}, {"General failure"}, true, Ini::RUN, Log::WHOLE},
    // Appending reads the last byte, to write over an end-of-file mark.
    {"LogReadErrorCancelled", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::READ, FaultKind::IO_ERROR, 0}}, KEY_C, Plan::EXIT, {}, {"Read fault"}, false, Ini::RUN, Log::NOTHING},
    {"LogReadErrorRetried", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::READ, FaultKind::IO_ERROR, 1}}, KEY_R, Plan::EXERCISE, {}, {"Read fault"}, true, Ini::RUN, Log::WHOLE, true},
    {"LogWriteErrorAtStartCancelled", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::WRITE, FaultKind::IO_ERROR, 0}}, KEY_C, Plan::EXIT, {}, {"Write fault"}, false, Ini::RUN, Log::NOTHING},
    {"LogWriteErrorAtStartLeftBySignal", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::WRITE, FaultKind::IO_ERROR, 0}}, SIGNAL, Plan::EXIT, {}, {"Write fault"}, false, Ini::RUN, Log::NOTHING},
    {"LogWriteErrorForAResultBlockCancelled", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::WRITE, FaultKind::IO_ERROR, 1, true}}, KEY_C, Plan::EXERCISE, {}, {"Write fault"}, true, Ini::RUN, Log::WHOLE},
    {"LogCloseErrorCancelled", true, Setup::NORMAL, Setup::NORMAL,
     {{"UDA.LOG", FileOp::CLOSE, FaultKind::IO_ERROR, 0}}, KEY_C, Plan::EXIT, {}, {"General failure"}, true, Ini::RUN, Log::WHOLE},

    // ---- the settings file (written beside itself, then put in its place)
    {"SettingsMissing", false, Setup::MISSING, Setup::MISSING, {}, KEY_C, Plan::EXIT, {}, {}, false, Ini::DEFAULTS, Log::ABSENT},
    {"SettingsIsADirectory", false, Setup::DIRECTORY, Setup::MISSING, {}, KEY_C, Plan::EXIT, {}, {}, false, Ini::DIRECTORY, Log::ABSENT},
    {"SettingsReadOnly", false, Setup::NORMAL, Setup::MISSING,
     {{"UDA.INI", FileOp::ANY, FaultKind::READ_ONLY, 0}}, KEY_C, Plan::EXIT, {},
     {"Write-protected diskette!"}, false, Ini::OLD, Log::ABSENT},
    {"SettingsDiskFull", false, Setup::NORMAL, Setup::MISSING,
     {{"UDA.NEW", FileOp::WRITE, FaultKind::DISK_FULL, 0}, {"UDA.INI", FileOp::WRITE, FaultKind::DISK_FULL, 0}},
     KEY_C, Plan::EXIT, {}, {}, false, Ini::OLD, Log::ABSENT},
    {"SettingsOpenError", false, Setup::NORMAL, Setup::MISSING,
     {{"UDA.INI", FileOp::OPEN, FaultKind::IO_ERROR, 1}}, KEY_C, Plan::EXIT, {}, {}, false, Ini::OLD, Log::ABSENT},
    {"SettingsReadError", false, Setup::NORMAL, Setup::MISSING,
     {{"UDA.INI", FileOp::READ, FaultKind::IO_ERROR, 1}}, KEY_C, Plan::EXIT, {}, {}, false, Ini::OLD, Log::ABSENT},
    {"SettingsWriteErrorCancelled", false, Setup::NORMAL, Setup::MISSING,
     {{"UDA.NEW", FileOp::WRITE, FaultKind::IO_ERROR, 0}, {"UDA.INI", FileOp::WRITE, FaultKind::IO_ERROR, 0}},
     KEY_C, Plan::EXIT, {}, {"Write fault"}, false, Ini::OLD, Log::ABSENT},
    // Not a regular file: never opened (an open would wait for a writer), kept.
    {"SettingsIsAFifo", false, Setup::FIFO, Setup::MISSING, {}, KEY_C, Plan::EXIT, {}, {}, false, Ini::FIFO, Log::ABSENT},
    // Written through the link (the log fails, so the record of this run differs from the old one).
    {"SettingsThroughALink", true, Setup::LINK, Setup::DIRECTORY, {}, KEY_C, Plan::EXIT, {OPEN_FAILS}, {}, false, Ini::RUN, Log::DIRECTORY},
    // A folder that takes no new file, holding a settings file that can be
    // written: written in place, and nothing said of the file beside it.
    {"SettingsFolderReadOnly", true, Setup::NORMAL, Setup::DIRECTORY,
     {{"UDA.NEW", FileOp::ANY, FaultKind::READ_ONLY, 0}}, KEY_C, Plan::EXIT, {OPEN_FAILS}, {}, false, Ini::RUN, Log::DIRECTORY},
    {"SettingsFolderDenied", true, Setup::NORMAL, Setup::DIRECTORY,
     {{"UDA.NEW", FileOp::ANY, FaultKind::DENIED, 0}}, KEY_C, Plan::EXIT, {OPEN_FAILS}, {}, false, Ini::RUN, Log::DIRECTORY},
    {"SettingsCloseErrorCancelled", false, Setup::NORMAL, Setup::MISSING,
     {{"UDA.NEW", FileOp::CLOSE, FaultKind::IO_ERROR, 0, true}}, KEY_C, Plan::EXIT, {}, {"General failure"}, false, Ini::OLD, Log::ABSENT},
};

INSTANTIATE_TEST_SUITE_P(Matrix, FileFaults, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
