// The choice of sink from UDA_MIDI and UDA_MIDI_IN, as main() uses it: the
// line for standard error, the notice, and what the interface then plays.
#include "platform/mpu401/select.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "midi/mpu.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "base/settings.h"

namespace {

namespace fs = std::filesystem;
using Options = pc::headless::Options;

// A private directory as the current one, and the MIDI variables cleared.
class Environment : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/uda-select-XXXXXX";
    dir_ = mkdtemp(pattern);
    old_ = fs::current_path();
    fs::current_path(dir_);
    for (const char* v : {"UDA_MIDI", "UDA_MIDI_IN", "UDA_SOUNDFONT"}) unsetenv(v);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // attach_midi_from_environment with what it wrote on standard error.
  bool attach(std::string& line, std::string& stderr_text) {
    const fs::path captured = dir_ / "stderr.txt";
    const int saved = dup(2);
    const int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    close(fd);
    const bool attached = pc::sinks::attach_midi_from_environment(line);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(captured);
    stderr_text.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(captured);
    return attached;
  }

  // A note played through whatever is attached, then the end.
  static void play(pc::headless::Machine& m) {
    m.run([] {
      settings_defaults();
      if (mpu_command(MPU_CMD_RESET) != 0) pc::exit(255);
      midi_message(0x90, 65, 127);
      midi_message(0x80, 65, 127);
      pc::exit(0);
    });
  }

  fs::path dir_, old_;
};

struct RefusedCase {
  const char* value;
  const char* line_has;
};

class Refused : public Environment, public testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, NoInterfaceAndOneLineSayingWhy) {
  setenv("UDA_MIDI", GetParam().value, 1);
  pc::headless::Machine m(Options{.midi = Options::Midi::NONE_ATTACHED});
  std::string line, err;
  EXPECT_FALSE(attach(line, err));
  EXPECT_EQ(pc::port_device(), nullptr);
  EXPECT_NE(line.find(GetParam().line_has), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
  EXPECT_EQ(err, "") << "nothing of its own on standard error";
  EXPECT_TRUE(pc::sinks::midi_notice_line().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Select, Refused,
    testing::Values(RefusedCase{"none", "UDA_MIDI=none: no MIDI interface"},
                    RefusedCase{"loud", "UDA_MIDI=loud is not one of synth, port[:name], smf:FILE, wav:FILE, none"},
                    RefusedCase{"smf:", "is not one of"},
                    RefusedCase{"smf:/nonexistent/take.mid",
                                "UDA_MIDI=smf:/nonexistent/take.mid: cannot write /nonexistent/take.mid"},
                    RefusedCase{"wav:/nonexistent/take.wav", "choose another with UDA_MIDI"},
                    RefusedCase{"port:no-such-synth-here", "no MIDI output port named \"no-such-synth-here\""},
                    RefusedCase{"smf:/nonexistent/\x1b[2J", "/nonexistent/?[2J"}));

TEST_F(Environment, AMidiFileWhenAskedFor) {
  setenv("UDA_MIDI", "smf:take.mid", 1);
  pc::headless::Machine m(Options{.midi = Options::Midi::NONE_ATTACHED});
  std::string line, err;
  ASSERT_TRUE(attach(line, err)) << line;
  EXPECT_TRUE(pc::sinks::midi_notice_line().empty());
  play(m);
  std::ifstream in(dir_ / "take.mid", std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_GE(bytes.size(), 22u);
  EXPECT_EQ(bytes.substr(0, 4), "MThd");
  EXPECT_NE(bytes.find("\x90\x41\x7f"), std::string::npos);
  EXPECT_NE(bytes.find("\x80\x41\x7f"), std::string::npos);
}

TEST_F(Environment, WithNothingChosenAndNoSoundARecordingIsMadeAndSaidWhere) {
  pc::headless::Machine m(Options{.midi = Options::Midi::NONE_ATTACHED});
  std::string line, err;
  ASSERT_TRUE(attach(line, err));
  EXPECT_EQ(err, "") << "the sound libraries say nothing on standard error";
  const std::string& notice = pc::sinks::midi_notice_line();
  if (notice.empty()) GTEST_SKIP() << "this machine has a sound output or a MIDI port";
  const fs::path recording = dir_ / "uda-session.wav";
  EXPECT_EQ(notice, "no audio output or MIDI port found; what UDA played is in " + recording.string() +
                        "; choose with UDA_MIDI");
  play(m);
  std::ifstream in(recording, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "WAVE");
}

TEST_F(Environment, WithNothingChosenTheInterfaceAnswersEvenWhenNothingCanBeWritten) {
  setenv("UDA_SOUNDFONT", "/nonexistent/font.sf2", 1);  // no synthesizer, no recording
  pc::headless::Machine m(Options{.midi = Options::Midi::NONE_ATTACHED});
  std::string line, err;
  ASSERT_TRUE(attach(line, err));
  const std::string& notice = pc::sinks::midi_notice_line();
  if (notice.empty()) GTEST_SKIP() << "this machine has a MIDI port";
  EXPECT_NE(notice.find("UDA plays to nothing; choose with UDA_MIDI"), std::string::npos) << notice;
  int code = -1;
  m.run([&] {
    code = mpu_command(MPU_CMD_RESET);
    pc::exit(0);
  });
  EXPECT_EQ(code, 0);
}

TEST_F(Environment, AMidiInputThatCannotBeOpenedIsOnlyNoted) {
  setenv("UDA_MIDI", "smf:take.mid", 1);
  setenv("UDA_MIDI_IN", "port:no-such-keyboard", 1);
  pc::headless::Machine m(Options{.midi = Options::Midi::NONE_ATTACHED});
  std::string line, err;
  ASSERT_TRUE(attach(line, err));
  EXPECT_EQ(pc::sinks::midi_notice_line(),
            "UDA_MIDI_IN=port:no-such-keyboard: no MIDI input port named \"no-such-keyboard\"; MIDI IN is off");
  setenv("UDA_MIDI_IN", "keys", 1);
  ASSERT_TRUE(attach(line, err));
  EXPECT_EQ(pc::sinks::midi_notice_line(), "UDA_MIDI_IN=keys: not understood (port[:name] or none); MIDI IN is off");
  setenv("UDA_MIDI_IN", "none", 1);
  ASSERT_TRUE(attach(line, err));
  EXPECT_EQ(pc::sinks::midi_notice_line(), "");
}

}  // namespace
