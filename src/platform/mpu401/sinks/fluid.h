// What the two FluidSynth sinks share: a synthesizer with a General MIDI
// soundfont loaded, and MIDI messages played into it.
#pragma once

#include <fluidsynth.h>

#include <memory>
#include <string>

#include "platform/mpu401/midi_sink.h"
#include "platform/mpu401/sinks/presets.h"

namespace pc::sinks {

// A synthesizer with its settings; frees both. With presets, a channel gets
// its preset (and the preset its samples) when it is first played or given
// a program, so nothing that does not sound is loaded: no drum kit unless
// channel 10 plays.
struct Fluid {
  static constexpr int CHANNELS = 16;
  static constexpr int DRUM_CHANNEL = 9;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  std::unique_ptr<PresetFonts> presets;  // nullptr: the whole font is loaded
  int program[CHANNELS] = {};
  bool chosen[CHANNELS] = {};  // the channel has its preset
  Fluid() = default;
  Fluid(const Fluid&) = delete;
  Fluid& operator=(const Fluid&) = delete;
  ~Fluid();
};

// UDA_SOUNDFONT, else the system General MIDI soundfont.
std::string soundfont_path();

// Settings for a synthesizer at sample_rate (logs silenced, samples loaded
// as presets are chosen, a gain loud enough to practise with).
fluid_settings_t* make_fluid_settings(double sample_rate);

// Creates the synthesizer on settings (taking them over) and loads the
// soundfont (its preset index, when it can be loaded preset by preset); nullptr and a one-line reason in error when that fails.
std::unique_ptr<Fluid> open_fluid(fluid_settings_t* settings, const std::string& soundfont,
                                  std::string& error);
// The two halves of open_fluid: the synthesizer without sounds (the
// soundfont file must exist), then the soundfont; false and a reason when
// the load fails.
std::unique_ptr<Fluid> start_fluid(fluid_settings_t* settings, const std::string& soundfont,
                                   std::string& error);
bool load_soundfont(Fluid& fluid, const std::string& soundfont, std::string& error);

// Plays one channel message into the synthesizer.
void fluid_play(Fluid& fluid, const MidiMessage& message);

}  // namespace pc::sinks
