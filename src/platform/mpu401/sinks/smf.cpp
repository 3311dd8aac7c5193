// The recording sink: a Standard MIDI File, format 0, one tick per
// millisecond (tempo 500000 µs a quarter note, 500 ticks a quarter).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/machine.h"
#include "platform/mpu401/sinks/quiet.h"
#include "platform/mpu401/sinks/sinks.h"
#include "platform/mpu401/sinks/target.h"

namespace pc::sinks {
namespace {

constexpr uint16_t TICKS_PER_QUARTER = 500;
constexpr uint32_t TEMPO_US_PER_QUARTER = 500000;  // so a tick is 1000 µs
constexpr uint32_t MAX_DELTA = 0x0FFFFFFF;          // the largest variable-length number

bool write_all(int fd, const uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t done = ::write(fd, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    count -= std::size_t(done);
  }
  return true;
}

class SmfSink final : public MidiSink {
 public:
  SmfSink(std::string path, RecordingTarget target) : path_(std::move(path)), target_(std::move(target)) {
    events_.reserve(64 * 1024);
    if (backend() != nullptr) start(pc::now_us());
  }
  ~SmfSink() override { close(); }

  std::string name() const override { return printable(path_); }

  void send(const MidiMessage& message) override {
    if (closed_ || message.size == 0 || message.size > 3) return;
    if (!started_) start(message.time_us);
    const uint64_t since = message.time_us > origin_us_ ? message.time_us - origin_us_ : 0;
    uint64_t tick = (since + 500) / 1000;
    if (tick < last_tick_) tick = last_tick_;  // a message stamped a little late elsewhere
    uint64_t delta = tick - last_tick_;
    if (delta > MAX_DELTA) delta = MAX_DELTA;
    last_tick_ += delta;
    put_number(uint32_t(delta));
    events_.insert(events_.end(), message.bytes, message.bytes + message.size);
  }

  // Writes the whole file beside its destination and renames it over it (or
  // straight into a device or FIFO); a failed write leaves whatever was there
  // before. Only system calls on memory already held, so that it may run on
  // the way out of a crash.
  void close() override {
    if (closed_) return;
    closed_ = true;
    static constexpr uint8_t end_of_track[] = {0x00, 0xFF, 0x2F, 0x00};
    static constexpr uint8_t tempo[] = {0x00, 0xFF, 0x51, 0x03, uint8_t(TEMPO_US_PER_QUARTER >> 16),
                                        uint8_t(TEMPO_US_PER_QUARTER >> 8), uint8_t(TEMPO_US_PER_QUARTER)};
    const uint32_t track_length = uint32_t(sizeof tempo + events_.size() + sizeof end_of_track);
    const uint8_t header[22] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                                uint8_t(TICKS_PER_QUARTER >> 8), uint8_t(TICKS_PER_QUARTER & 0xFF),
                                'M', 'T', 'r', 'k', uint8_t(track_length >> 24), uint8_t(track_length >> 16),
                                uint8_t(track_length >> 8), uint8_t(track_length)};
    const int fd = target_.straight()
                       ? target_.fd
                       : ::open(target_.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && write_all(fd, header, sizeof header) && write_all(fd, tempo, sizeof tempo) &&
              write_all(fd, events_.data(), events_.size()) &&
              write_all(fd, end_of_track, sizeof end_of_track);
    if (fd >= 0 && !target_.straight()) {
      ok = ::fsync(fd) == 0 && ok;
      ok = ::close(fd) == 0 && ok;
    }
    target_.finish(ok);
  }

 private:
  void start(uint64_t now) {
    origin_us_ = now;
    started_ = true;
  }

  void put_number(uint32_t value) {
    uint8_t groups[4];
    int n = 0;
    do {
      groups[n++] = value & 0x7F;
      value >>= 7;
    } while (value != 0 && n < 4);
    while (n > 1) events_.push_back(uint8_t(groups[--n] | 0x80));
    events_.push_back(groups[0]);
  }

  std::string path_;
  RecordingTarget target_;
  std::vector<uint8_t> events_;
  bool started_ = false, closed_ = false;
  uint64_t origin_us_ = 0, last_tick_ = 0;
};

}  // namespace

std::unique_ptr<MidiSink> make_smf_sink(const std::string& path, std::string& error) {
  RecordingTarget target;
  if (!open_recording_target(path, target, error)) return nullptr;
  return std::make_unique<SmfSink>(path, std::move(target));
}

}  // namespace pc::sinks
