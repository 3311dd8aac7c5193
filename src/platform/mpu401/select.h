// Choosing what stands behind the MIDI interface, from the environment:
//   UDA_MIDI      synth | port[:name] | smf:FILE | wav:FILE | none
//                 unset: synth, else the first MIDI output port, else a
//                 recording in ./uda-session.wav (else a silent interface)
//   UDA_SOUNDFONT the soundfont of synth and wav
//   UDA_MIDI_IN   port[:name] | none; unset: the first MIDI input port, if any
//
// main() calls attach_midi_from_environment once, before the screen is
// taken. When it returns false, no interface is attached (the program will
// report the missing interface and end with 255) and error_line holds one
// line to print on standard error. When midi_notice_line() is not empty,
// main() prints it on standard error before the screen is taken and again
// after it is given back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mpu401/midi_sink.h"

namespace pc::sinks {

// One sink UDA_MIDI can name.
struct SinkEntry {
  // Opens the sink. argument: what follows "name:" in UDA_MIDI, "" for the
  // bare name; by_default: UDA_MIDI is unset and this is a step of the
  // default chain (only what is really there, no argument). nullptr and a
  // one-line reason in error when the sink cannot be opened; nullptr and no
  // reason when the entry takes no such argument.
  using Open = std::function<std::unique_ptr<MidiSink>(const std::string& argument, bool by_default,
                                                       std::string& error)>;

  std::string name;   // UDA_MIDI=name, or name:argument
  std::string usage;  // how the list of choices shows it: "port[:name]"
  // What the notice calls it when the default chain finds none ("audio
  // output"); "" keeps the entry out of the default chain.
  std::string missing;
  Open open;
};

// Every sink, in the order the list of choices shows them. With UDA_MIDI
// unset the entries of the default chain are tried in this order and the
// first that opens serves; the last of them is the recording whose place the
// notice gives.
const std::vector<SinkEntry>& sink_table();

// Attaches the emulated interface with the sink chosen from table (and MIDI
// IN); false and a line for standard error when there is to be no interface.
bool attach_midi_from_environment(std::string& error_line, const std::vector<SinkEntry>& table = sink_table());

// What the user should know about the choice made with UDA_MIDI unset (a
// fallback to a recording), or "" when there is nothing to say.
const std::string& midi_notice_line();

}  // namespace pc::sinks
