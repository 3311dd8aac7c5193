// The colour and monochrome attribute sets.
#include "base/colour_scheme.h"

#include "platform/load_state.h"

namespace {
// Picks one of two fixed attribute sets by comparing the video segment with 0xB800; any other
// value gives the monochrome set. Code that reads colour_scheme before the choice is made sees the
// colour set.
constexpr uint16_t COLOUR_SEGMENT = 0xB800;
constexpr ColourScheme COLOUR = {0x17, 0x03, 0x0B, 0x30};
constexpr ColourScheme MONOCHROME = {0x70, 0x07, 0x0F, 0x07};
}  // namespace

ColourScheme colour_scheme = COLOUR;

ColourScheme colour_scheme_for(uint16_t video_segment) {
  return video_segment == COLOUR_SEGMENT ? COLOUR : MONOCHROME;
}

void colour_scheme_choose(uint16_t video_segment) { colour_scheme = colour_scheme_for(video_segment); }

void colour_scheme_state_reset() { colour_scheme = COLOUR; }
const pc::LoadStateReset load_state_reset(colour_scheme_state_reset);
