// The command line: help and version on standard output, one line on
// standard error for what cannot be used, and flags beating the variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "exercises/focus.h"
#include "platform/load_state.h"
#include "shell/command_line.h"

namespace {

// An empty status means the program should carry on starting; a number is the exit status it
// should end with.
struct Outcome {
  std::optional<int> status;
  std::string out, err;
};

Outcome run(std::initializer_list<const char*> args) {
  std::vector<std::string> words{"uda"};
  for (const char* a : args) words.push_back(a);
  // The pointers are taken in a second loop, after words has stopped growing, because a push_back
  // could move the strings and leave earlier pointers dangling. The closing nullptr follows the
  // convention of main and is not counted in the first argument.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Outcome o;
  o.status = command_line_run(static_cast<int>(words.size()), argv.data(), "curses 1.0");
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

// Settings travel through the environment of the test process and outlive a single run. A variable
// left out of this list could carry over from one case to the next.
const char* const VARIABLES[] = {"UDA_MIDI",     "UDA_MIDI_IN", "UDA_SOUNDFONT", "UDA_DISPLAY",
                                 "UDA_SETTINGS", "UDA_RESULTS", "UDA_MIDI_ANSWER", "UDA_SEED",
                                 "UDA_FOCUS"};

void clear_variables() {
  for (const char* v : VARIABLES) ::unsetenv(v);
}

// The marker keeps a missing variable apart from one set to an empty string.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "(unset)";
}

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
  for (const char* flag : {"--help", "-h"}) {
    const Outcome o = run({flag});
    EXPECT_EQ(o.status, 0) << flag;
    // rfind with position 0 can match at the very start alone, so this is a prefix check.
    EXPECT_EQ(o.out.rfind("usage: uda [OPTION]...\n", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("--seed N"), std::string::npos);
    EXPECT_EQ(o.err, "");
  }
  for (const char* flag : {"--version", "-V"}) {
    const Outcome o = run({flag});
    EXPECT_EQ(o.status, 0) << flag;
    EXPECT_EQ(o.out.rfind("uda 2.0\ncurses 1.0, FluidSynth ", 0), 0u) << o.out;
    EXPECT_NE(o.out.find(", RtMidi "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(", libsndfile "), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "");
  }
}

// The table mixes unknown flags, missing values, bad values and repeats. 4294967296 is 2^32, one
// more than the largest seed. In the last row a bad flag after --help wins, so no help is printed.
TEST(CommandLine, WhatCannotBeUsedIsNamedInOneLineAndEndsWithTwo) {
  struct Case {
    std::initializer_list<const char*> args;
    const char* named;
  };
  const Case cases[] = {
      {{"--colour"}, "--colour"},
      {{"-x"}, "-x"},
      {{"extra"}, "extra"},
      {{"--midi"}, "--midi"},
      {{"--midi", "speaker"}, "speaker"},
      {{"--midi", "smf:"}, "smf:"},
      {{"--midi-in", "synth"}, "synth"},
      {{"--midi-answer", "loud"}, "loud"},
      {{"--seed", "-1"}, "--seed: -1"},
      {{"--seed", "4294967296"}, "--seed: 4294967296"},
      {{"--seed", "12x"}, "--seed: 12x"},
      {{"--soundfont", "a.sf2", "--soundfont", "b.sf2"}, "--soundfont"},
      {{"--help", "--nonsense"}, "--nonsense"},
  };
  for (const Case& c : cases) {
    clear_variables();
    const Outcome o = run(c.args);
    SCOPED_TRACE(c.named);
    EXPECT_EQ(o.status, EXIT_USAGE);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    const std::string tail = " (try 'uda --help')\n";
    // This has to be an ASSERT: with a shorter text the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GT(o.err.size(), tail.size());
    EXPECT_EQ(o.err.substr(o.err.size() - tail.size()), tail) << o.err;
    EXPECT_EQ(o.err.rfind("uda: ", 0), 0u) << o.err;
    // The first newline must also be the last character, which rules out a second line.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line";
    EXPECT_EQ(variable("UDA_MIDI"), "(unset)") << "nothing applied";
  }
}

// A flag takes effect by overwriting its variable, so the result is read back with getenv. Both
// spellings, "--midi VALUE" and "--midi=VALUE", are covered.
TEST(CommandLine, EachFlagBeatsItsVariable) {
  struct Case {
    std::initializer_list<const char*> args;
    const char* variable;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {{"--midi", "smf:flag.mid"}, "UDA_MIDI", "smf:variable.mid", "smf:flag.mid"},
      {{"--midi=none"}, "UDA_MIDI", "synth", "none"},
      {{"--midi-in", "port:Keys"}, "UDA_MIDI_IN", "none", "port:Keys"},
      {{"--soundfont", "/tmp/a.sf2"}, "UDA_SOUNDFONT", "/tmp/b.sf2", "/tmp/a.sf2"},
      {{"--mono"}, "UDA_DISPLAY", "colour", "mono"},
      {{"--settings", "my.ini"}, "UDA_SETTINGS", "other.ini", "my.ini"},
      {{"--results", "r.jsonl"}, "UDA_RESULTS", "s.jsonl", "r.jsonl"},
      {{"--midi-answer", "octave"}, "UDA_MIDI_ANSWER", "off", "octave"},
      // Without the flag the variable stays as it is.
      {{}, "UDA_MIDI", "smf:variable.mid", "smf:variable.mid"},
      {{"--mono"}, "UDA_MIDI", "synth", "synth"},
  };
  for (const Case& c : cases) {
    clear_variables();
    ::setenv(c.variable, c.before, 1);
    const Outcome o = run(c.args);
    SCOPED_TRACE(std::string(c.variable) + "=" + c.after);
    // No status means start-up goes on; a usage error would give EXIT_USAGE here.
    EXPECT_EQ(o.status, std::nullopt) << o.err;
    EXPECT_EQ(o.out + o.err, "");
    EXPECT_EQ(variable(c.variable), c.after);
  }
}

TEST(CommandLine, UdaSeedIsCheckedUnlessTheFlagBeatsIt) {
  clear_variables();
  ::setenv("UDA_SEED", "soon", 1);
  Outcome o = run({});
  EXPECT_EQ(o.status, EXIT_USAGE);
  EXPECT_EQ(o.err, "uda: UDA_SEED: soon is not a whole number from 0 to 4294967295 (try 'uda --help')\n");
  // UDA_SEED still holds "soon", so this also shows that a bad variable does no harm once the flag
  // replaces it. 4294967295 is the upper limit, 2^32 - 1.
  o = run({"--seed", "4294967295"});
  EXPECT_EQ(o.status, std::nullopt) << o.err;
  ::setenv("UDA_SEED", "", 1);
  EXPECT_EQ(run({}).status, std::nullopt) << "an empty UDA_SEED is no seed";
}

// Unlike the flags above, this one is observed through focus_enabled(). An empty variable counts
// as off, and the last row has the flag beating an explicit "0".
TEST(CommandLine, FocusByFlagOrVariable) {
  struct Case {
    std::initializer_list<const char*> args;
    const char* variable;  // UDA_FOCUS before, nullptr unset
    bool on;
  };
  const Case cases[] = {
      {{}, nullptr, false},
      {{"--focus"}, nullptr, true},
      {{}, "1", true},
      {{}, "0", false},
      {{}, "", false},
      {{"--focus"}, "0", true},
  };
  for (const Case& c : cases) {
    clear_variables();
    // The rows switch between on and off within one process, so each starts from a reset state
    // before its variable is set.
    pc::reset_load_state();
    // setenv needs a real string, so the nullptr row leaves the variable unset.
    if (c.variable != nullptr) ::setenv("UDA_FOCUS", c.variable, 1);
    const Outcome o = run(c.args);
    SCOPED_TRACE(c.variable != nullptr ? c.variable : "(unset)");
    EXPECT_EQ(o.status, std::nullopt) << o.err;
    EXPECT_EQ(focus_enabled(), c.on);
  }
  clear_variables();
  ::setenv("UDA_FOCUS", "yes", 1);
  const Outcome o = run({});
  EXPECT_EQ(o.status, EXIT_USAGE);
  EXPECT_EQ(o.err, "uda: UDA_FOCUS: yes is not 0 or 1 (try 'uda --help')\n");
  // UDA_FOCUS is still "yes" at this point, so help must print even when a variable is unusable.
  EXPECT_NE(run({"--help"}).out.find("  --focus   "), std::string::npos);
}

}  // namespace
