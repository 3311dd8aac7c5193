// What the two FluidSynth sinks share: a synthesizer with a General MIDI
// soundfont loaded, and MIDI messages played into it.
#pragma once

#include <fluidsynth.h>

#include <memory>
#include <string>

#include "platform/mpu401/midi_sink.h"

namespace pc::sinks {

// A synthesizer with its settings; frees both.
struct Fluid {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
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
// soundfont; nullptr and a one-line reason in error when that fails.
std::unique_ptr<Fluid> open_fluid(fluid_settings_t* settings, const std::string& soundfont,
                                  std::string& error);
// The two halves of open_fluid: the synthesizer without sounds (the
// soundfont file must exist), then the soundfont; false and a reason when
// the load fails.
std::unique_ptr<Fluid> start_fluid(fluid_settings_t* settings, const std::string& soundfont,
                                   std::string& error);
bool load_soundfont(Fluid& fluid, const std::string& soundfont, std::string& error);

// Plays one channel message into the synthesizer.
void fluid_play(fluid_synth_t* synth, const MidiMessage& message);

}  // namespace pc::sinks
