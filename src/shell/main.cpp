// The program's entry: the real terminal behind the machine, the MIDI
// interface chosen from the environment, then the program itself.
#include <cstdio>
#include <string>

#include "platform/pc.h"
#include "platform/mpu401/select.h"
#include "platform/terminal/terminal.h"
#include "shell/program.h"

namespace {

// Says again, once the screen is given back, where the sound went.
void repeat_midi_notice() {
  const std::string& notice = pc::sinks::midi_notice_line();
  if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
}

}  // namespace

int main() {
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
