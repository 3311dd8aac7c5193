// Where a recording goes, decided when its sink opens. A regular file (or
// none yet) is written beside itself and renamed over at the end, so that
// a file is replaced only by a complete one; a symbolic link is followed,
// so the file it points at is replaced and the link stays. Anything else
// that exists (a device, a FIFO with a reader) is written straight, since
// renaming over it would replace the node; a directory is refused.
#pragma once

#include <string>

namespace pc::sinks {

struct RecordingTarget {
  std::string path;       // the file the recording ends up in
  std::string temporary;  // beside it, renamed over it at the end; empty when written straight
  int fd = -1;            // the open target when written straight, else -1

  bool straight() const { return fd >= 0; }
  // Puts the finished temporary file in place, or removes it after a
  // failure (ok false); closes a straight target.
  void finish(bool ok);
};

// Opens the target for path; false, with a one-line reason in error (naming
// printable_path), when it cannot take a recording.
bool open_recording_target(const std::string& path, RecordingTarget& target, std::string& error);

}  // namespace pc::sinks
