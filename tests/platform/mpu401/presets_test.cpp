// The synthesizer loading presets one at a time sounds exactly as with the
// whole soundfont loaded: the same samples, bit for bit.
#include "platform/mpu401/sinks/presets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "platform/mpu401/sinks/fluid.h"

namespace {

using pc::MidiMessage;
using pc::sinks::Fluid;

// Half a second only at the 44100 Hz that synth() asks for, so the two numbers have to change
// together.
constexpr int FRAMES = 44100 / 2;

MidiMessage message(uint8_t status, uint8_t a, uint8_t b = 0) {
  MidiMessage m;
  // The channel is masked off before the test: 0xC2 & 0xF0 is 0xC0, a program change of two bytes,
  // while 0x92 is a note of three. For a program change b stays 0 and lies outside the size.
  m.size = (status & 0xF0) == 0xC0 ? 2 : 3;
  m.bytes[0] = status, m.bytes[1] = a, m.bytes[2] = b;
  return m;
}

// Half a second of what the synthesizer plays for the messages.
std::vector<short> render(Fluid& fluid, const std::vector<MidiMessage>& messages) {
  // Every message is played before the first sample is written, so they all take effect at the
  // start of the half second.
  for (const MidiMessage& m : messages) pc::sinks::fluid_play(fluid, m);
  std::vector<short> out(FRAMES * 2);
  // Both channels go into one buffer, left from offset 0 and right from offset 1, each in steps of
  // 2: frame i fills out[2i] and out[2i + 1], up to index 44099.
  fluid_synth_write_s16(fluid.synth, FRAMES, out.data(), 0, 2, out.data(), 1, 2);
  return out;
}

// Both kinds start from the same settings and differ only in how the font is loaded, so a
// difference in sound can come only from the loading. Null when any step fails.
std::unique_ptr<Fluid> synth(bool whole) {
  std::string error;
  auto fluid = pc::sinks::start_fluid(pc::sinks::make_fluid_settings(44100), pc::sinks::soundfont_path(), error);
  if (!fluid) return nullptr;
  if (whole) {
    // The last argument has FluidSynth assign the channels' presets anew from the font just
    // loaded.
    if (fluid_synth_sfload(fluid->synth, pc::sinks::soundfont_path().c_str(), 1) == FLUID_FAILED) return nullptr;
  } else if (!pc::sinks::load_soundfont(*fluid, pc::sinks::soundfont_path(), error) || !fluid->presets) {
    // Success without a preset loader counts as failure too; the comparison would otherwise not
    // test loading by preset.
    return nullptr;
  }
  return fluid;
}

struct Case {
  const char* name;
  std::vector<MidiMessage> messages;
};

TEST(PresetFonts, SoundBitForBitAsTheWholeFont) {
  struct stat info {};
  if (stat(pc::sinks::soundfont_path().c_str(), &info) != 0) GTEST_SKIP() << "no soundfont installed";
  const Case cases[] = {
      {"piano chord, no program change", {message(0x90, 60, 100), message(0x90, 64, 90), message(0x90, 67, 80)}},
      {"program 19 on channel 3", {message(0xC2, 19), message(0x92, 57, 127)}},
      {"a program change after notes", {message(0x90, 48, 100), message(0xC0, 40), message(0x90, 72, 100)}},
      {"drum kit on channel 10", {message(0x99, 36, 100), message(0x99, 42, 100)}},
      {"drum kit program 25", {message(0xC9, 25), message(0x99, 38, 110)}},
      {"a program the font lacks falls back", {message(0xC9, 99), message(0x99, 38, 110)}},
      {"two channels, note off", {message(0xC1, 73), message(0x91, 79, 90), message(0x90, 55, 90),
                                  message(0x80, 55, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pair for each case: voices still sounding or programs chosen in one case would
    // colour the next.
    auto whole = synth(true), presets = synth(false);
    ASSERT_TRUE(whole && presets);
    const std::vector<short> expected = render(*whole, c.messages), got = render(*presets, c.messages);
    // Two silent buffers would also be equal, so the whole font has to give at least one sample
    // that is not zero.
    bool sounds = false;
    for (short s : expected) sounds = sounds || s != 0;
    EXPECT_TRUE(sounds);
    EXPECT_EQ(expected, got);
  }
}

TEST(PresetFonts, NothingIsLoadedThatDoesNotSound) {
  struct stat info {};
  if (stat(pc::sinks::soundfont_path().c_str(), &info) != 0) GTEST_SKIP() << "no soundfont installed";
  auto fluid = synth(false);
  ASSERT_TRUE(fluid);
  // Before any message no channel may have a preset, not even the default program.
  for (int channel = 0; channel < Fluid::CHANNELS; ++channel) {
    EXPECT_EQ(fluid_synth_get_channel_preset(fluid->synth, channel), nullptr) << channel;
  }
  // The low four bits of the status are the channel counted from 0, so 0xC4 and 0x94 both mean
  // index 4, and only that channel may gain a preset.
  render(*fluid, {message(0xC4, 24), message(0x94, 60, 100)});
  EXPECT_NE(fluid_synth_get_channel_preset(fluid->synth, 4), nullptr);
  EXPECT_EQ(fluid_synth_get_channel_preset(fluid->synth, 9), nullptr);  // no drum kit
  EXPECT_EQ(fluid_synth_get_channel_preset(fluid->synth, 0), nullptr);
}

TEST(PresetFonts, ThePresetDataHoldsOnlyThatPreset) {
  struct stat info {};
  if (stat(pc::sinks::soundfont_path().c_str(), &info) != 0) GTEST_SKIP() << "no soundfont installed";
  auto fluid = synth(false);
  ASSERT_TRUE(fluid);
  const std::vector<uint8_t> data = fluid->presets->preset_data(0, 0);
  // Asserted rather than expected, because the lines below read up to index 16.
  ASSERT_GT(data.size(), 12u + 38 * 2);
  EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 16), "pdtaphdr");
  // The chunk's size follows its name, low byte first; 76 fits in that one byte.
  EXPECT_EQ(data[16], 38 * 2);  // the preset and the terminal record
  // A pair for which the font is expected to hold no preset gives empty data.
  EXPECT_TRUE(fluid->presets->preset_data(5, 3).empty());
}

}  // namespace
