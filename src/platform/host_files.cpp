// Following symbolic links to the file they point at.
#include "platform/internal/host_files.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc::detail {

std::string follow_links(const std::string& path) {
  constexpr int MAX_LINKS = 40;  // as the kernel allows on the way to a file
  std::string at = path;
  for (int i = 0; i < MAX_LINKS; ++i) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n <= 0) return at;
    const std::string next(target, size_t(n));
    const size_t slash = at.rfind('/');
    at = next.front() == '/' || slash == std::string::npos ? next : at.substr(0, slash + 1) + next;
  }
  return path;
}

}  // namespace pc::detail
