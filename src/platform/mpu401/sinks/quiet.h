// Keeping the sound libraries off standard error, which is the screen.
#pragma once

#include <iosfwd>
#include <string>

namespace pc::sinks {

// Routes the log output of FluidSynth, alsa-lib and JACK nowhere, and keeps
// JACK from starting a server of its own. Safe to call more than once.
void silence_library_logs();

// While alive, file descriptor 2 and std::cerr lead nowhere (for library
// constructors that print before any log hook can be set).
class StderrMuted {
 public:
  StderrMuted();
  ~StderrMuted();
  StderrMuted(const StderrMuted&) = delete;
  StderrMuted& operator=(const StderrMuted&) = delete;

 private:
  int saved_fd_ = -1;
  std::streambuf* saved_cerr_ = nullptr;
};

// Whether a JACK server answers (without starting one). RtMidi's JACK
// clients leak when there is none, so they are made only when one answers.
// mute: standard error leads nowhere meanwhile (never off the main thread:
// muting is for the whole process, and another thread's message would be
// lost; the library log hooks are set either way).
bool jack_server_running(bool mute = true);

// The text with its control characters shown as '?': names from the environment
// or from other programs go to the terminal.
std::string printable(std::string text);

}  // namespace pc::sinks
