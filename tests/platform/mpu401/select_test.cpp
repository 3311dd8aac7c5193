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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "midi/mpu.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "base/settings.h"
#include "support/capture.h"

namespace {

namespace fs = std::filesystem;
using Options = pc::headless::Options;

// A private directory as the current one, and the MIDI variables cleared.
class Environment : public testing::Test {
 protected:
  // The current directory and the variables belong to the whole process. The directory is put back
  // in TearDown; variables that a test sets stay until the next SetUp clears them.
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be an array that can be changed,
    // not a pointer to a literal.
    char pattern[] = "/tmp/uda-select-XXXXXX";
    dir_ = mkdtemp(pattern);
    old_ = fs::current_path();
    fs::current_path(dir_);
    for (const char* v : {"UDA_MIDI", "UDA_MIDI_IN", "UDA_SOUNDFONT"}) unsetenv(v);
  }
  void TearDown() override {
    // The process leaves the directory before it is removed, so the next test does not start in
    // one that is gone.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // attach_midi_from_environment with what it wrote on standard error.
  bool attach(std::string& line, std::string& stderr_text,
              const std::vector<pc::sinks::SinkEntry>& table = pc::sinks::sink_table()) {
    const fs::path captured = dir_ / "stderr.txt";
    // Descriptor 2 itself is redirected, because C libraries write there without passing through
    // std::cerr. The saved copy is what brings the real standard error back.
    const int saved = dup(2);
    const int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    close(fd);
    const bool attached = pc::sinks::attach_midi_from_environment(line, table);
    // Restored before anything is checked, so that the test's own failure messages are not
    // swallowed by the file.
    dup2(saved, 2);
    close(saved);
    std::ifstream in(captured);
    stderr_text.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(captured);
    return attached;
  }

  // A note played through whatever is attached, then the end.
  static void play(pc::headless::Session& m) {
    m.run([] {
      settings_defaults();
      // When the reset fails the program ends before any note is sent. The exit code is not looked
      // at here, so callers have to check what was played.
      if (mpu_command(MPU_CMD_RESET) != 0) pc::exit(255);
      midi_message(0x90, 65, 127);
      midi_message(0x80, 65, 127);
      pc::exit(0);
    });
  }

  fs::path dir_, old_;
};

// A value for UDA_MIDI and a piece of text that the resulting line must contain.
struct RefusedCase {
  const char* value;
  const char* line_has;
};

// Environment already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Refused : public Environment, public testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, NoInterfaceAndOneLineSayingWhy) {
  setenv("UDA_MIDI", GetParam().value, 1);
  // The session starts with no interface, so the null port_device() below is the result of
  // attach().
  pc::headless::Session m(Options{.midi = Options::Midi::NONE_ATTACHED});
  std::string line, err;
  EXPECT_FALSE(attach(line, err));
  EXPECT_EQ(pc::port_device(), nullptr);
  EXPECT_NE(line.find(GetParam().line_has), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
  EXPECT_EQ(err, "") << "nothing of its own on standard error";
  // A refusal is reported in the line alone; the notice is for an interface that was attached.
  EXPECT_TRUE(pc::sinks::midi_notice_line().empty());
}

// The values are refused in three ways: "none" asks for no interface; an unknown name, a missing
// argument ("smf:", "wav") or an unwanted one ("synth:loud", "none:") gets the list of choices; a
// well-formed value that cannot be opened gets its reason. In the last case the escape byte must
// come out as '?', so that the line cannot steer the terminal it is printed on.
INSTANTIATE_TEST_SUITE_P(
    Select, Refused,
    testing::Values(RefusedCase{"none", "UDA_MIDI=none: no MIDI interface"},
                    RefusedCase{"loud", "UDA_MIDI=loud is not one of synth, port[:name], smf:FILE, wav:FILE, none"},
                    RefusedCase{"smf:", "is not one of"},
                    RefusedCase{"wav", "UDA_MIDI=wav is not one of"},
                    RefusedCase{"synth:loud", "UDA_MIDI=synth:loud is not one of"},
                    RefusedCase{"port:", "UDA_MIDI=port: is not one of"},
                    RefusedCase{"none:", "UDA_MIDI=none: is not one of"},
                    RefusedCase{"smf:/nonexistent/take.mid",
                                "UDA_MIDI=smf:/nonexistent/take.mid: cannot write /nonexistent/take.mid"},
                    RefusedCase{"wav:/nonexistent/take.wav", "choose another with UDA_MIDI"},
                    RefusedCase{"port:no-such-synth-here", "no MIDI output port named \"no-such-synth-here\""},
                    RefusedCase{"smf:/nonexistent/\x1b[2J", "/nonexistent/?[2J"}));

TEST_F(Environment, AMidiFileWhenAskedFor) {
  setenv("UDA_MIDI", "smf:take.mid", 1);
  pc::headless::Session m(Options{.midi = Options::Midi::NONE_ATTACHED});
  std::string line, err;
  ASSERT_TRUE(attach(line, err)) << line;
  EXPECT_TRUE(pc::sinks::midi_notice_line().empty());
  play(m);
  // Read only after play() has returned, when the session's program has ended and the file is
  // expected to be complete.
  std::ifstream in(dir_ / "take.mid", std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_GE(bytes.size(), 22u);
  EXPECT_EQ(bytes.substr(0, 4), "MThd");
  // Key 65 is 0x41 and velocity 127 is 0x7f. Each event is looked for with its own status byte, so
  // the release must be stored as 0x80 and not as running status.
  EXPECT_NE(bytes.find("\x90\x41\x7f"), std::string::npos);
  EXPECT_NE(bytes.find("\x80\x41\x7f"), std::string::npos);
}

// The sink table with the entries named in fakes opening as they say.
std::vector<pc::sinks::SinkEntry> table_with(const std::map<std::string, pc::sinks::SinkEntry::Open>& fakes) {
  // Works on a copy of the real table, so order, names and listed forms stay as they are and only
  // the opening changes. A name in fakes that the table lacks is ignored without a word.
  std::vector<pc::sinks::SinkEntry> table = pc::sinks::sink_table();
  for (auto& entry : table) {
    if (fakes.count(entry.name)) entry.open = fakes.at(entry.name);
  }
  return table;
}

// An entry that cannot be opened, for the reason given.
pc::sinks::SinkEntry::Open failing(const std::string& reason, std::vector<std::string>* tried = nullptr,
                                   const std::string& as = "") {
  // Captured by value because the function outlives this call. Of tried only the pointer is
  // copied, so the vector must live as long as the entry is used.
  return [=](const std::string&, bool, std::string& error) -> std::unique_ptr<pc::MidiSink> {
    if (tried) tried->push_back(as);
    error = reason;
    return nullptr;
  };
}

TEST_F(Environment, WithNothingChosenTheSoundLibrariesSayNothingOnStandardError) {
  // The real table is used here, so which sink opens depends on the machine; the test checks only
  // that some interface is attached and that standard error stays empty.
  pc::headless::Session m(Options{.midi = Options::Midi::NONE_ATTACHED});
  std::string line, err;
  ASSERT_TRUE(attach(line, err)) << line;
  EXPECT_EQ(err, "");
  EXPECT_NE(pc::port_device(), nullptr);
}

TEST_F(Environment, WithNothingChosenAndNoSoundARecordingIsMadeAndSaidWhere) {
  pc::headless::Session m(Options{.midi = Options::Midi::NONE_ATTACHED});
  // Only the two sound outputs are made to fail; the recording is made by the table's own entry.
  const auto table = table_with({{"synth", failing("no audio")}, {"port", failing("no port")}});
  std::string line, err;
  ASSERT_TRUE(attach(line, err, table));
  EXPECT_EQ(err, "") << "the sound libraries say nothing on standard error";
  // The file is created in the current directory, but the notice is expected to give its full
  // path.
  const fs::path recording = dir_ / "uda-session.wav";
  EXPECT_EQ(pc::sinks::midi_notice_line(), "no audio output or MIDI port found; what UDA played is in " +
                                               recording.string() + "; choose with UDA_MIDI");
  play(m);
  std::ifstream in(recording, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  // Must stop the test when it fails: substr(8, 4) throws on a string shorter than 8 bytes.
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "WAVE");
}

TEST_F(Environment, WithNothingChosenTheInterfaceAnswersEvenWhenNothingCanBeWritten) {
  // A font that does not exist makes the recording fail as well, so every default is used up. The
  // escape byte in its name must appear as '?' in the notice.
  setenv("UDA_SOUNDFONT", "/nonexistent/font\x1b[2J.sf2", 1);  // no recording
  pc::headless::Session m(Options{.midi = Options::Midi::NONE_ATTACHED});
  const auto table = table_with({{"synth", failing("no audio")}, {"port", failing("no port")}});
  std::string line, err;
  // Still true: with nothing chosen, a lack of outputs is told in the notice and does not take the
  // interface away.
  ASSERT_TRUE(attach(line, err, table));
  EXPECT_EQ(pc::sinks::midi_notice_line(),
            "no audio output or MIDI port found, and no recording can be made (soundfont "
            "/nonexistent/font?[2J.sf2 not found); UDA plays to nothing; choose with UDA_MIDI");
  // Starts at a value that cannot pass, so a program that never reached the reset is not mistaken
  // for a successful one.
  int code = -1;
  m.run([&] {
    code = mpu_command(MPU_CMD_RESET);
    pc::exit(0);
  });
  EXPECT_EQ(code, 0);
}

// With nothing chosen the entries are tried in the table's order and the
// first that opens serves, without a word; what comes after is not tried.
struct ServedCase {
  const char* opens;                      // the entry that opens
  std::vector<std::string> tried;         // the entries asked, in order
};

class Served : public Environment, public testing::WithParamInterface<ServedCase> {};

TEST_P(Served, TheFirstEntryThatOpensServesSilently) {
  pc::headless::Session m(Options{.midi = Options::Midi::NONE_ATTACHED});
  std::vector<std::string> tried;
  // Shared with the sink, which is handed over to the interface; the test keeps its own hold to
  // read the messages after the program has ended.
  auto captured = std::make_shared<midi_test::Captured>();
  std::map<std::string, pc::sinks::SinkEntry::Open> fakes;
  // All four entries first fail and note that they were asked; the one under test is then
  // replaced. An entry asked after the one that opened would therefore show up in tried.
  for (const char* name : {"synth", "port", "smf", "wav"}) {
    fakes[name] = failing("cannot", &tried, name);
  }
  // The captures by reference are good only while this test body runs, which covers both attach()
  // and play().
  fakes[GetParam().opens] = [&, name = std::string(GetParam().opens)](const std::string& argument, bool by_default,
                                                                      std::string&) -> std::unique_ptr<pc::MidiSink> {
    tried.push_back(name);
    // A default choice reaches the entry with an empty argument and by_default set.
    EXPECT_EQ(argument, "");
    EXPECT_TRUE(by_default);
    return std::make_unique<midi_test::CaptureSink>(captured);
  };
  std::string line, err;
  ASSERT_TRUE(attach(line, err, table_with(fakes)));
  EXPECT_EQ(tried, GetParam().tried);
  EXPECT_EQ(pc::sinks::midi_notice_line(), "");
  play(m);
  // Exactly two messages: the note is released before the program ends, so nothing is left to
  // switch off at the close.
  EXPECT_EQ(captured->bytes(), (std::vector<std::string>{"90 41 7f", "80 41 7f"}));
}

// Only the sound outputs belong here, since falling back to a recording does give a notice. For
// "port" the synthesizer is asked first and fails.
INSTANTIATE_TEST_SUITE_P(Select, Served,
                         testing::Values(ServedCase{"synth", {"synth"}}, ServedCase{"port", {"synth", "port"}}));

TEST_F(Environment, ASinkAddedToTheTableCanBeChosenAndIsListed) {
  pc::headless::Session m(Options{.midi = Options::Midi::NONE_ATTACHED});
  auto table = pc::sinks::sink_table();
  std::vector<std::string> asked;
  // The name is what stands before the colon in UDA_MIDI, and the second text is what the lists of
  // choices show. The new form appears after the built-in ones and before "none".
  table.push_back({"beep", "beep:TUNE", "",
                   [&](const std::string& argument, bool, std::string& error) -> std::unique_ptr<pc::MidiSink> {
                     asked.push_back(argument);
                     error = "no beeper";
                     return nullptr;
                   }});
  setenv("UDA_MIDI", "beep:low", 1);
  std::string line, err;
  EXPECT_FALSE(attach(line, err, table));
  // The entry gets only what follows the colon.
  EXPECT_EQ(asked, std::vector<std::string>{"low"});
  // A known name that fails to open gives the entry's own reason and then the choices; the unknown
  // name further down gives the choices alone.
  EXPECT_EQ(line, "UDA_MIDI=beep:low: no beeper; choose another with UDA_MIDI "
                  "(synth, port[:name], smf:FILE, wav:FILE, beep:TUNE, none)");
  setenv("UDA_MIDI", "buzz", 1);
  EXPECT_FALSE(attach(line, err, table));
  EXPECT_EQ(line, "UDA_MIDI=buzz is not one of synth, port[:name], smf:FILE, wav:FILE, beep:TUNE, none");
}

TEST_F(Environment, AMidiInputThatCannotBeOpenedIsOnlyNoted) {
  // A file as output needs no sound hardware and gives no notice of its own, so the notices below
  // come from MIDI IN alone.
  setenv("UDA_MIDI", "smf:take.mid", 1);
  setenv("UDA_MIDI_IN", "port:no-such-keyboard", 1);
  pc::headless::Session m(Options{.midi = Options::Midi::NONE_ATTACHED});
  std::string line, err;
  // Trouble with the input does not make attach() fail; the output is still attached.
  ASSERT_TRUE(attach(line, err));
  EXPECT_EQ(pc::sinks::midi_notice_line(),
            "UDA_MIDI_IN=port:no-such-keyboard: no MIDI input port named \"no-such-keyboard\"; MIDI IN is off");
  // Without the "port:" prefix the value is not taken as a port's name.
  setenv("UDA_MIDI_IN", "keys", 1);
  ASSERT_TRUE(attach(line, err));
  EXPECT_EQ(pc::sinks::midi_notice_line(), "UDA_MIDI_IN=keys: not understood (port[:name] or none); MIDI IN is off");
  setenv("UDA_MIDI_IN", "none", 1);
  ASSERT_TRUE(attach(line, err));
  // An input switched off on purpose is not worth a notice, and the one from the call before must
  // be gone.
  EXPECT_EQ(pc::sinks::midi_notice_line(), "");
}

}  // namespace
