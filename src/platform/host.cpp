// Host files and facts outside the virtual PC.
#include "platform/host.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/internal/machine.h"
#include "platform/machine.h"

namespace pc {

namespace {

// Makes every missing folder above the file named by path.
bool make_parents(const std::string& path, std::string& error) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = folder + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// Opens path with flags, never blocking (O_NONBLOCK: a FIFO put where the
// file should be must not hold the program), and keeps it only when it is a
// regular file. Returns the descriptor, or -1 with error (missing set when
// there is no such file).
int open_regular(const std::string& path, int flags, std::string& error, bool& missing) {
  missing = false;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    missing = errno == ENOENT;
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

AppendFile::~AppendFile() { close(); }

bool AppendFile::open(const std::string& path, std::string& error) {
  close();
  if (!make_parents(path, error)) return false;
  bool missing = false;
  fd_ = open_regular(path, O_WRONLY | O_APPEND | O_CREAT, error, missing);
  return fd_ >= 0;
}

bool AppendFile::append(const char* data, size_t length) {
  if (fd_ < 0) return false;
  // A torn piece that could not be taken back is ended first, in the same
  // write, so that it spoils no more than its own line.
  std::string text = torn_ ? "\n" : "";
  text.append(data, length);
  ssize_t done;
  do {
    done = ::write(fd_, text.data(), text.size());
  } while (done < 0 && errno == EINTR);
  if (done == static_cast<ssize_t>(text.size())) {
    torn_ = false;
    return true;
  }
  if (done > 0) {
    // Take the torn piece back off the end, unless another writer has
    // appended behind it since.
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    struct stat st {};
    const bool cut = end >= done && ::fstat(fd_, &st) == 0 && st.st_size == end &&
                     ::ftruncate(fd_, end - done) == 0;
    torn_ = torn_ || !cut;
  }
  return false;
}

void AppendFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool LineReader::open(const std::string& path, bool& missing, std::string& error) {
  fd_ = open_regular(path, O_RDONLY, error, missing);
  if (fd_ < 0) return false;
  buffer_.resize(BUFFER_BYTES);
  return true;
}

// Moves what is left to the front and reads more behind it; false when
// nothing more came.
bool LineReader::fill() {
  if (eof_ || fd_ < 0) return false;
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    buffer_offset_ += start_;
    start_ = 0;
  }
  if (end_ == buffer_.size()) return false;
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    eof_ = true;
    failed_ = got < 0;
    return false;
  }
  end_ += static_cast<size_t>(got);
  return true;
}

LineReader::Line LineReader::next(std::string_view& line) {
  if (fd_ < 0) return Line::END;
  bool skipping = false;  // inside a line longer than the buffer
  for (;;) {
    const char* from = buffer_.data() + start_;
    const void* newline = std::memchr(from, '\n', end_ - start_);
    if (newline != nullptr) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - from);
      line = std::string_view(from, length);
      start_ += length + 1;
      whole_lines_end_ = buffer_offset_ + start_;
      last_ended_ = true;
      return skipping ? Line::TOO_LONG : Line::OK;
    }
    if (!fill()) {
      if (end_ - start_ == buffer_.size()) {
        // The buffer holds part of one line only: drop it and go on to its end.
        skipping = true;
        buffer_offset_ += end_;
        start_ = end_ = 0;
        continue;
      }
      if (end_ == start_) {
        if (!skipping) return Line::END;
        return Line::TOO_LONG;
      }
      line = std::string_view(buffer_.data() + start_, end_ - start_);
      start_ = end_;
      last_ended_ = false;
      return skipping ? Line::TOO_LONG : Line::OK;
    }
  }
}

bool LineReader::seek(uint64_t offset) {
  if (fd_ < 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
  start_ = end_ = 0;
  buffer_offset_ = whole_lines_end_ = offset;
  eof_ = failed_ = false;
  return true;
}

bool LineReader::size(uint64_t& bytes) const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  bytes = static_cast<uint64_t>(st.st_size);
  return true;
}

bool LineReader::read_at(uint64_t offset, size_t length, std::string& out) const {
  out.resize(length);
  ssize_t got;
  do {
    got = ::pread(fd_, out.data(), length, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return false;
  out.resize(static_cast<size_t>(got));
  return true;
}

bool host_replace_file(const std::string& path, const std::string& bytes, std::string& error) {
  if (!make_parents(path, error)) return false;
  const std::string beside = path + "." + std::to_string(::getpid()) + ".new";
  const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    error = beside + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = ::close(fd) == 0 && done == bytes.size();
  if (!written || ::rename(beside.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    ::unlink(beside.c_str());
    return false;
  }
  return true;
}

std::string host_environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string host_home() {
  std::string home = host_environment("HOME");
  if (!home.empty()) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

int host_process_id() { return static_cast<int>(::getpid()); }

int host_utc_offset_seconds() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&t, &local);
  return static_cast<int>(local.tm_gmtoff);
}

uint64_t clock_ms() { return now_us() / 1000; }

int64_t local_seconds() {
  const detail::Machine& m = detail::M();
  const int64_t local_us = m.start_local_us + static_cast<int64_t>(m.be->now_us());
  return (local_us >= 0 ? local_us : local_us - 999999) / 1000000;
}

}  // namespace pc
