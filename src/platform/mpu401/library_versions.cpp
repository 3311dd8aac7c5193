/*
 * Builds one line naming the three sound libraries with the version each reports for itself,
 * cutting libsndfile's own name off its string so it appears once.
 */
#include "platform/mpu401/library_versions.h"

#include <RtMidi.h>
#include <fluidsynth.h>
#include <sndfile.h>

namespace pc::sinks {

std::string library_versions() {
  std::string sndfile = sf_version_string();
  // libsndfile names itself: "libsndfile-1.2.0".
  const std::string prefix = "libsndfile-";
  if (sndfile.compare(0, prefix.size(), prefix) == 0) sndfile.erase(0, prefix.size());
  return std::string("FluidSynth ") + fluid_version_str() + ", RtMidi " + RtMidi::getVersion() +
         ", libsndfile " + sndfile;
}

}  // namespace pc::sinks
