// The program's entry: the command line, the real terminal behind the
// machine, the MIDI interface chosen from the environment, then the program
// itself.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "exercises/midi_answer.h"
#include "platform/pc.h"
#include "platform/mpu401/select.h"
#include "platform/terminal/terminal.h"
#include "shell/command_line.h"
#include "shell/program.h"

namespace {

// Says again, once the screen is given back, where the sound went.
void repeat_midi_notice() {
  const std::string& notice = pc::sinks::midi_notice_line();
  if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = command_line_run(argc, argv, pc::terminal::library_version())) {
    return *status;
  }
  const char* answer_mode = std::getenv("UDA_MIDI_ANSWER");
  if (!midi_answer_choose(answer_mode)) {
    std::fprintf(stderr, "uda: UDA_MIDI_ANSWER: %s is not one of exact, octave, off\n", answer_mode);
    return 2;
  }
  pc::terminal::install();
  std::string error_line;
  if (!pc::sinks::attach_midi_from_environment(error_line)) {
    if (!error_line.empty()) std::fprintf(stderr, "%s\n", error_line.c_str());
  } else {
    repeat_midi_notice();
    pc::exit_register(repeat_midi_notice);
  }
  program_run(pc::dos_program_path());
}
