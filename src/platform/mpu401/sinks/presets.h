// The presets of a soundfont loaded one at a time, as channels come to need
// them. FluidSynth parsing a whole General MIDI font holds the structure of
// every preset (most of the synthesizer's memory) and, once its channels are
// reset, the samples of the piano and the drum kit; here each preset that is
// played becomes a small font of its own: the original file with its preset
// data cut down to that preset, its instruments and their sample headers.
// The sample data stays in the original file and is read from there.
#pragma once

#include <fluidsynth.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc::sinks {

class PresetFonts {
 public:
  // Reads the preset index of the soundfont at path and gives synth the
  // loader of the one-preset fonts; nullptr when the file is not laid out
  // as a soundfont whose preset data comes last (load the whole font then).
  static std::unique_ptr<PresetFonts> open(fluid_synth_t* synth, fluid_settings_t* settings,
                                           const std::string& path);
  ~PresetFonts();
  PresetFonts(const PresetFonts&) = delete;
  PresetFonts& operator=(const PresetFonts&) = delete;

  // Loads the preset bank:program once, or program 0 of the bank when the
  // font has no such preset (where FluidSynth falls back to); false when
  // neither is there or the load failed.
  bool load(int bank, int program);

  // The preset data (a "pdta" list) of the one-preset font of bank:program;
  // empty when the font has no such preset.
  std::vector<uint8_t> preset_data(int bank, int program) const;

  struct Index;

 private:
  PresetFonts(fluid_synth_t* synth, std::unique_ptr<Index> index);
  fluid_synth_t* synth_;
  std::unique_ptr<Index> index_;
  std::vector<std::string> loaded_;  // names of the one-preset fonts
};

}  // namespace pc::sinks
