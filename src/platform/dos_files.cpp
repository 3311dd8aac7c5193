// DOS file handles over POSIX files: DOS names matched case-insensitively
// against what exists, errno mapped to DOS error codes, and hard errors
// (EIO, EROFS, a vanished medium) sent through the critical-error vector
// while the call is in progress. Only regular files are opened, and never in
// a way that can block; positions are 64-bit inside, record locks are POSIX
// locks of the handle's open file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/internal/dos_services.h"
#include "platform/internal/dos_names.h"
#include "platform/internal/host_files.h"
#include "platform/pc.h"

namespace pc {
namespace {

constexpr int HANDLES = 20;        // the program's handle table
constexpr int FIRST_FILE = 5;      // 0-4 belong to the standard devices
constexpr uint16_t ERR_INVALID_FUNCTION = 1, ERR_NOT_FOUND = 2, ERR_PATH_NOT_FOUND = 3,
                   ERR_NO_HANDLES = 4, ERR_ACCESS_DENIED = 5, ERR_INVALID_HANDLE = 6,
                   ERR_INVALID_ACCESS = 12, ERR_NOT_SAME_DEVICE = 17, ERR_GENERAL = 31,
                   ERR_LOCK_VIOLATION = 33, ERR_FILE_EXISTS = 80, ERR_FAIL_ON_INT24 = 83;

// Critical-error codes (DI) and device information bits (AH).
constexpr uint16_t CRIT_WRITE_PROTECT = 0, CRIT_NOT_READY = 2, CRIT_WRITE_FAULT = 10,
                   CRIT_READ_FAULT = 11, CRIT_GENERAL = 12;
constexpr uint16_t ALLOW_IGNORE = 0x20, ALLOW_RETRY = 0x10, ALLOW_FAIL = 0x08, WRITING = 0x01;
constexpr uint16_t DRIVE_C = 2;

struct Handle {
  int fd = -1;
  std::string name;  // last component, for file faults
};
Handle handles[HANDLES];

bool is_critical(int err) {
  return err == EIO || err == EROFS || err == ENXIO || err == ENODEV
#ifdef ENOMEDIUM
         || err == ENOMEDIUM
#endif
      ;
}

uint16_t dos_code(int err) {
  switch (err) {
    case ENOENT: return ERR_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ERR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case ENOSPC: return ERR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERR_NO_HANDLES;
    case EBADF: return ERR_INVALID_HANDLE;
    case EINVAL: return ERR_INVALID_FUNCTION;
    case EXDEV: return ERR_NOT_SAME_DEVICE;
    case EEXIST: return ERR_FILE_EXISTS;
    default: return ERR_GENERAL;
  }
}

bool is_disk_full(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

enum class Action { RETRY, IGNORE, FAIL };

// Runs the critical-error vector for err; abort ends the program here.
Action critical(int err, FileCall call, bool writing) {
  uint16_t code = CRIT_GENERAL;
  if (err == EROFS) {
    code = CRIT_WRITE_PROTECT;
  } else if (err != EIO) {
    code = CRIT_NOT_READY;
  } else if (call == FileCall::READ) {
    code = CRIT_READ_FAULT;
  } else if (call == FileCall::WRITE) {
    code = CRIT_WRITE_FAULT;
  }
  const uint16_t info = uint16_t(((ALLOW_IGNORE | ALLOW_RETRY | ALLOW_FAIL | (writing ? WRITING : 0)) << 8) | DRIVE_C);
  switch (detail::raise_critical_error(code, info)) {
    case 0: return Action::IGNORE;
    case 1: return Action::RETRY;
    case 2: pc::exit(2);
    default: return Action::FAIL;
  }
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The entry of dir that name stands for: itself when it exists, else the
// first (in byte order) that differs only in case, directories first when
// want_dir; empty when there is none.
// A directory that cannot be listed gives the name as it is.
std::string match(const std::string& dir, const std::string& name, bool want_dir) {
  struct stat st;
  const std::string exact = join(dir.empty() ? "." : dir, name);
  if (::lstat(exact.c_str(), &st) == 0 && (!want_dir || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) return name;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return errno == ENOENT ? std::string() : name;
  std::vector<std::string> found;
  while (const dirent* e = ::readdir(d)) {
    if (detail::same_name(name, e->d_name)) found.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(found.begin(), found.end());
  if (want_dir) {
    for (const std::string& f : found) {
      if (::stat(join(dir.empty() ? "." : dir, f).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return f;
    }
    return {};
  }
  return found.empty() ? std::string() : found.front();
}

// Turns a DOS name into the host path it stands for. Returns 0, or the DOS
// error for a name that cannot be resolved (a directory that does not exist).
uint16_t resolve(const char* dos_name, std::string& path, std::string& last) {
  if (dos_name == nullptr) return ERR_NOT_FOUND;
  std::string p = dos_name;
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    p.erase(0, 2);
  }
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty()) return ERR_NOT_FOUND;
  const bool absolute = p.front() == '/';
  const bool trailing_slash = p.back() == '/';
  std::vector<std::string> parts;
  for (size_t i = 0; i < p.size();) {
    const size_t j = p.find('/', i);
    const size_t end = j == std::string::npos ? p.size() : j;
    if (end > i) parts.push_back(p.substr(i, end - i));
    i = end + 1;
  }
  std::string dir = absolute ? "/" : detail::working_directory();
  if (parts.empty()) {
    path = dir.empty() ? "." : dir;
    last.clear();
    return 0;
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == "." || part == "..") {
      dir = join(dir, part);
      continue;
    }
    const std::string found = match(dir, part, true);
    if (found.empty()) return ERR_PATH_NOT_FOUND;
    dir = join(dir, found);
  }
  last = parts.back();
  const std::string found = (last == "." || last == "..") ? last : match(dir, last, trailing_slash);
  path = join(dir, found.empty() ? last : found);
  if (trailing_slash) path += "/";
  return 0;
}

int free_slot() {
  for (int i = FIRST_FILE; i < HANDLES; ++i) {
    if (handles[i].fd < 0) return i;
  }
  return -1;
}

Handle* lookup(uint16_t handle) {
  if (handle >= HANDLES || handles[handle].fd < 0) return nullptr;
  return &handles[handle];
}

// Makes a call that may meet a hard error: attempt returns 0 or an errno.
// A hard error goes through the critical-error vector; retry makes the
// attempt again, ignore gives `ignored`, fail gives 83, abort ends the
// program. Other errors give their DOS code.
template <typename Attempt>
uint16_t with_critical(FileCall call, bool writing, uint16_t ignored, Attempt attempt) {
  for (;;) {
    const int err = attempt();
    if (err == 0) return 0;
    if (!is_critical(err)) return dos_code(err);
    switch (critical(err, call, writing)) {
      case Action::RETRY: continue;
      case Action::IGNORE: return ignored;
      case Action::FAIL: return ERR_FAIL_ON_INT24;
    }
  }
}

// Opens (or creates) a file: the common part of 3Dh, 3Ch and 5Bh. A name
// that stands for anything but a regular file or a directory (a FIFO, a
// device, a socket) is refused before it is opened: opening it could block
// for ever or reach a device. The open itself does not block either, in case
// the name was swapped in between.
uint16_t open_file(const char* dos_name, int flags, FileCall call, bool writing, uint16_t& handle) {
  detail::service_entry();
  std::string path, last;
  if (const uint16_t err = resolve(dos_name, path, last)) return err;
  const int slot = free_slot();
  if (slot < 0) return ERR_NO_HANDLES;
  // An ignored error leaves no handle to give: access denied.
  return with_critical(call, writing, ERR_ACCESS_DENIED, [&] {
    if (const int err = detail::file_fault(last, call, writing)) return err;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return EACCES;
    int fd;
    do {
      fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      const int err = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
      ::close(fd);
      return err;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handles[slot].fd = fd;
    handles[slot].name = last;
    handle = uint16_t(slot);
    return 0;
  });
}

}  // namespace

namespace detail {

void dos_files_reset() {
  for (Handle& h : handles) {
    if (h.fd >= 0) ::close(h.fd);
    h = Handle{};
  }
}

}  // namespace detail

uint16_t dos_open(const char* path, uint8_t mode, uint16_t& handle) {
  const uint8_t access = mode & 0x07;
  if (access > 2) {
    detail::service_entry();
    return ERR_INVALID_ACCESS;
  }
  const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  return open_file(path, flags, FileCall::OPEN, access != 0, handle);
}

uint16_t dos_create(const char* path, uint16_t attributes, uint16_t& handle) {
  if ((attributes & 0x18) != 0) {  // a directory or volume label
    detail::service_entry();
    return ERR_ACCESS_DENIED;
  }
  return open_file(path, O_RDWR | O_CREAT | O_TRUNC, FileCall::CREATE, true, handle);
}

uint16_t dos_create_new(const char* path, uint16_t attributes, uint16_t& handle) {
  if ((attributes & 0x18) != 0) {
    detail::service_entry();
    return ERR_ACCESS_DENIED;
  }
  return open_file(path, O_RDWR | O_CREAT | O_EXCL, FileCall::CREATE, true, handle);
}

uint16_t dos_close(uint16_t handle) {
  detail::service_entry();
  Handle* h = lookup(handle);
  if (h == nullptr) return ERR_INVALID_HANDLE;
  const int fd = h->fd;
  const std::string name = h->name;
  bool closed = false;
  // An ignored error closed nothing as asked: access denied. After a close
  // that failed on the descriptor itself there is nothing left to repeat.
  const uint16_t result = with_critical(FileCall::CLOSE, false, ERR_ACCESS_DENIED, [&] {
    if (closed) return 0;
    if (const int err = detail::file_fault(name, FileCall::CLOSE, false)) return err;
    closed = true;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  });
  // The handle is given up whatever happened, so nothing leaks.
  if (!closed) ::close(fd);
  handles[handle] = Handle{};
  return result;
}

uint16_t dos_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  detail::service_entry();
  done = 0;
  Handle* h = lookup(handle);
  if (h == nullptr) return ERR_INVALID_HANDLE;
  auto* out = static_cast<uint8_t*>(buffer);
  return with_critical(FileCall::READ, false, 0, [&] {
    if (const int err = detail::file_fault(h->name, FileCall::READ, false)) return err;
    size_t total = 0;
    while (total < count) {
      const ssize_t n = ::read(h->fd, out + total, count - total);
      if (n > 0) {
        total += size_t(n);
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        if (total == 0) return errno;
        break;  // what came before the error is the result
      }
    }
    done = uint16_t(total);
    return 0;
  });
}

uint16_t dos_write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  detail::service_entry();
  done = 0;
  Handle* h = lookup(handle);
  if (h == nullptr) return ERR_INVALID_HANDLE;
  const auto* in = static_cast<const uint8_t*>(buffer);
  return with_critical(FileCall::WRITE, true, 0, [&] {
    int err = detail::file_fault(h->name, FileCall::WRITE, true);
    if (err == 0 && count == 0) {
      // A write of nothing cuts the file at the current position.
      const off_t at = ::lseek(h->fd, 0, SEEK_CUR);
      if (at < 0 || ::ftruncate(h->fd, at) != 0) err = errno;
    }
    size_t total = 0;
    while (err == 0 && total < count) {
      const ssize_t n = ::write(h->fd, in + total, count - total);
      if (n > 0) {
        total += size_t(n);
      } else if (n == 0) {
        err = ENOSPC;
      } else if (errno != EINTR) {
        err = errno;
      }
    }
    // A full disk takes what fits and the call succeeds short, as DOS does.
    if (err == 0 || total > 0 || is_disk_full(err)) {
      done = uint16_t(total);
      return 0;
    }
    // A handle opened for reading cannot be written: access denied.
    return err == EBADF || err == EINVAL ? EACCES : err;
  });
}

uint16_t dos_seek(uint16_t handle, uint8_t whence, int32_t offset, uint32_t& position) {
  detail::service_entry();
  Handle* h = lookup(handle);
  if (h == nullptr) return ERR_INVALID_HANDLE;
  if (whence > 2) return ERR_INVALID_FUNCTION;
  const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  // An ignored error leaves the pointer where it was: access denied.
  return with_critical(FileCall::SEEK, false, ERR_ACCESS_DENIED, [&] {
    if (const int err = detail::file_fault(h->name, FileCall::SEEK, false)) return err;
    const off_t at = ::lseek(h->fd, off_t(offset), how);
    if (at < 0) return errno;
    position = at > off_t(POSITION_PAST_32_BITS) ? POSITION_PAST_32_BITS : uint32_t(at);
    return 0;
  });
}

uint16_t dos_lock(uint16_t handle, uint8_t function, uint32_t offset, uint32_t length) {
  detail::service_entry();
  Handle* h = lookup(handle);
  if (h == nullptr) return ERR_INVALID_HANDLE;
  if (function > 1 || length == 0) return ERR_INVALID_FUNCTION;
  struct flock region {};
  region.l_type = function == 0 ? F_WRLCK : F_UNLCK;
  region.l_whence = SEEK_SET;
  region.l_start = off_t(offset);
  // A region that reaches the last 32-bit position reaches past any end.
  region.l_len = uint64_t(offset) + length >= (uint64_t(1) << 32) ? 0 : off_t(length);
#ifdef F_OFD_SETLK
  // Held by the open file, not the process: closing another handle of the
  // same file does not let it go.
  const int command = F_OFD_SETLK;
#else
  const int command = F_SETLK;
#endif
  int r;
  do {
    r = ::fcntl(h->fd, command, &region);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return ERR_LOCK_VIOLATION;
  // No locks on this file system (ENOLCK, EINVAL, EOPNOTSUPP): as DOS
  // without file sharing loaded.
  if (errno == EBADF) return ERR_ACCESS_DENIED;
  return ERR_INVALID_FUNCTION;
}

uint16_t dos_true_name(const char* path, char* out, uint16_t size) {
  detail::service_entry();
  std::string host_path, name;
  if (const uint16_t err = resolve(path, host_path, name)) return err;
  const std::string target = detail::follow_links(host_path);
  if (out == nullptr || target.size() >= size) return ERR_PATH_NOT_FOUND;
  target.copy(out, target.size());
  out[target.size()] = '\0';
  return 0;
}

uint16_t dos_rename(const char* from, const char* to) {
  detail::service_entry();
  std::string from_path, from_name, to_path, to_name;
  if (const uint16_t err = resolve(from, from_path, from_name)) return err;
  if (const uint16_t err = resolve(to, to_path, to_name)) return err;
  struct stat st;
  if (::stat(from_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERR_ACCESS_DENIED;
  // An ignored error renamed nothing: access denied.
  return with_critical(FileCall::RENAME, true, ERR_ACCESS_DENIED, [&] {
    if (const int err = detail::file_fault(from_name, FileCall::RENAME, true)) return err;
    if (const int err = detail::file_fault(to_name, FileCall::RENAME, true)) return err;
    return ::rename(from_path.c_str(), to_path.c_str()) == 0 ? 0 : errno;
  });
}

namespace {

// A call on one named file or folder (an ignored error did nothing: access
// denied).
template <typename HostCall>
uint16_t on_path(const char* path, FileCall call, HostCall host_call) {
  detail::service_entry();
  std::string host_path, name;
  if (const uint16_t err = resolve(path, host_path, name)) return err;
  return with_critical(call, true, ERR_ACCESS_DENIED, [&] {
    if (const int err = detail::file_fault(name, call, true)) return err;
    return host_call(host_path.c_str()) == 0 ? 0 : errno;
  });
}

}  // namespace

uint16_t dos_delete(const char* path) { return on_path(path, FileCall::DELETE, ::unlink); }

uint16_t dos_make_directory(const char* path) {
  return on_path(path, FileCall::MKDIR, [](const char* host_path) { return ::mkdir(host_path, 0777); });
}

}  // namespace pc
