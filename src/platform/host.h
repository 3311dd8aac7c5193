// Services of the host system beside the virtual PC, for files that belong
// to the user's system rather than the program's drive: an append-only file
// (each line one write, so lines from two processes never interleave), a
// line reader of bounded memory, the
// process id, the offset of local time, and the machine clock in
// milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// A host file opened for appending only. open makes the missing directories
// of the path (mode 0700) and the file itself (mode 0600); it refuses what is
// not a regular file (a directory, a FIFO, a device), so it never blocks.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // False (errno-style text in error) when the file cannot be had.
  bool open(const std::string& path, std::string& error);
  // Appends the bytes with a single write at the file's end; false when the
  // write failed or stopped short (a short write is cut back off the end
  // where no other writer has appended since; else the next line starts on
  // a line of its own).
  bool append(const char* data, size_t length);
  void close();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool torn_ = false;  // the file ends in part of a line
};

// A host file read line by line through a fixed buffer, so memory stays
// the same however long the file is. A line longer than the buffer is
// passed over whole and reported as too long.
class LineReader {
 public:
  static constexpr size_t BUFFER_BYTES = 1 << 20;
  enum class Line : uint8_t { OK, TOO_LONG, END };

  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False with error when the file is missing (missing set), is not a
  // regular file or cannot be read.
  bool open(const std::string& path, bool& missing, std::string& error);
  // The next line without its '\n' in line (valid until the next call); a
  // last line without '\n' is given too (a reader of records finds it
  // torn when it does not parse).
  Line next(std::string_view& line);
  // True when reading stopped on an error rather than at the end.
  bool failed() const { return failed_; }
  // Reading goes on from byte offset of the file (the start of a line).
  bool seek(uint64_t offset);
  // The file offset just past the last line given that ended in '\n': where
  // a later reader picks up the lines appended since.
  uint64_t whole_lines_end() const { return whole_lines_end_; }
  // Whether the last line given ended in '\n' (a last line without one may
  // still be being written, or be torn).
  bool last_line_ended() const { return last_ended_; }
  // The file's size now, and up to length bytes of it from offset (fewer at
  // its end); false when they cannot be read.
  bool size(uint64_t& bytes) const;
  bool read_at(uint64_t offset, size_t length, std::string& out) const;

 private:
  bool fill();
  int fd_ = -1;
  std::string buffer_;
  size_t start_ = 0, end_ = 0;
  uint64_t buffer_offset_ = 0;  // where buffer_[0] is in the file
  uint64_t whole_lines_end_ = 0;
  bool last_ended_ = false;
  bool eof_ = false, failed_ = false;
};

// Replaces the file at path with bytes: written beside it, then renamed over
// it, so a reader finds the old file or the new one whole. The missing
// folders of the path are made.
bool host_replace_file(const std::string& path, const std::string& bytes, std::string& error);

// An environment variable, or "" when it is not set.
std::string host_environment(const char* name);
// The user's home folder ($HOME, else the password database), or "".
std::string host_home();
// The id of this process.
int host_process_id();
// Seconds east of UTC of the host's local time now.
int host_utc_offset_seconds();
// The machine clock in milliseconds (monotonic; virtual on the headless machine).
uint64_t clock_ms();
// The local time of day on the machine's clock, as seconds since 1970 plus
// the offset of local time (read without polling, so no time passes).
int64_t local_seconds();

}  // namespace pc
