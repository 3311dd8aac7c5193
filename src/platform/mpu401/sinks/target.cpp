// Choosing and finishing the file a recording goes to.
#include "platform/mpu401/sinks/target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/internal/host_files.h"
#include "platform/mpu401/sinks/quiet.h"

namespace pc::sinks {

void RecordingTarget::finish(bool ok) {
  if (straight()) {
    ::close(fd);
    fd = -1;
    return;
  }
  if (temporary.empty()) return;
  if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
  temporary.clear();
}

bool open_recording_target(const std::string& path, RecordingTarget& target, std::string& error) {
  target = RecordingTarget{};
  target.path = detail::follow_links(path);
  const auto refuse = [&](int err) {
    error = "cannot write " + printable(path) + ": " + std::strerror(err);
    return false;
  };
  struct stat st;
  const bool exists = ::stat(target.path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return refuse(EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // Never blocks: a FIFO nobody reads is refused (ENXIO).
    target.fd = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (target.fd < 0) return refuse(errno);
    ::fcntl(target.fd, F_SETFL, ::fcntl(target.fd, F_GETFL) & ~O_NONBLOCK);
    return true;
  }
  // Can the file be written there? Tried now with the temporary file, so
  // that an existing recording is not touched.
  target.temporary = target.path + ".part-" + std::to_string(getpid());
  const int fd = ::open(target.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return refuse(errno);
  ::close(fd);
  return true;
}

}  // namespace pc::sinks
