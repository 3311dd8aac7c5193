// The emulated MIDI interface: status and acknowledge rules of the real
// intelligent-mode device, one MIDI message after each want-to-send-data
// command, MIDI IN queued at the data port behind the answers and passed on
// by MIDI thru, and a record of sounding notes so that the end of the run
// leaves nothing hanging.
#include "platform/mpu401/mpu401.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/machine.h"
#include "platform/midi_stream.h"

namespace pc {
namespace {

constexpr uint16_t DATA_PORT = 0x330;
constexpr uint16_t STATUS_PORT = 0x331;

constexpr uint8_t STATUS_NOT_READY = 0x40;  // cannot take a byte
constexpr uint8_t STATUS_NO_INPUT = 0x80;   // no byte waiting at the data port

constexpr uint8_t ACK = 0xFE;
constexpr uint8_t CMD_RESET = 0xFF;
constexpr uint8_t CMD_THRU_OFF = 0x88;
constexpr uint8_t CMD_THRU_ON = 0x89;
constexpr uint8_t CMD_SEND_DATA = 0xD0;

// Bytes the interface holds for reading; the real one holds very few, and a
// driver that never reads its acknowledges must not grow this without end.
constexpr std::size_t OUTPUT_CAPACITY = 16;
// MIDI IN bytes waiting to be read: whole channel messages only. A message
// that finds the queue full is dropped, so a flood while nobody reads keeps
// the first notes played and never leaves half a message behind.
constexpr std::size_t INPUT_CAPACITY = 96;

constexpr uint8_t SUSTAIN_CONTROLLER = 64;

// Which notes sound, per channel, and whether the sustain pedal is down.
struct NoteTable {
  bool on[16][128] = {};
  bool sustain[16] = {};

  void clear() { *this = NoteTable{}; }

  // Follows one channel message.
  void track(const MidiMessage& m) {
    const uint8_t kind = m.bytes[0] & 0xF0, channel = m.bytes[0] & 0x0F;
    if (kind == 0x90 && m.size == 3) {
      on[channel][m.bytes[1]] = m.bytes[2] != 0;
    } else if (kind == 0x80 && m.size == 3) {
      on[channel][m.bytes[1]] = false;
    } else if (kind == 0xB0 && m.size == 3) {
      if (m.bytes[1] == SUSTAIN_CONTROLLER) sustain[channel] = m.bytes[2] >= 64;
      // All sound off, reset all controllers, all notes off and the mode
      // messages that imply it.
      if (m.bytes[1] == 120 || m.bytes[1] >= 123) {
        std::memset(on[channel], 0, sizeof on[channel]);
      }
      if (m.bytes[1] == 121) sustain[channel] = false;
    }
  }
};

class EmulatedMpu401 final : public Mpu401 {
 public:
  EmulatedMpu401(std::unique_ptr<MidiSink> sink, Mpu401Faults faults)
      : sink_(std::move(sink)), faults_(faults), owner_(std::this_thread::get_id()),
        anchor_steady_(std::chrono::steady_clock::now()) {
    if (backend() != nullptr) anchor_us_ = pc::now_us();
  }

  ~EmulatedMpu401() override { shutdown(); }
  EmulatedMpu401(const EmulatedMpu401&) = delete;
  EmulatedMpu401& operator=(const EmulatedMpu401&) = delete;

  uint8_t in(uint16_t port) override {
    Lock lock(*this);
    if (port == DATA_PORT) {
      // The answer to a command goes before any MIDI IN byte, so the driver
      // reading right after its command gets the answer, never a note.
      if (output_.count != 0) return output_.take();
      if (input_.count != 0) return input_.take();
      return 0xFF;
    }
    if (port == STATUS_PORT) {
      uint8_t status = 0;
      if (output_.count == 0 && input_.count == 0) status |= STATUS_NO_INPUT;
      // An answer waiting to be read keeps the interface from taking a byte;
      // MIDI IN does not, so a flood never holds up the program's messages.
      if (output_.count != 0 || busy_left_ != 0) status |= STATUS_NOT_READY;
      if (busy_left_ != 0) --busy_left_;
      return status;
    }
    return 0xFF;
  }

  void out(uint16_t port, uint8_t value) override {
    Lock lock(*this);
    if (port != DATA_PORT && port != STATUS_PORT) return;
    // A byte written while the interface said it could not take one is lost,
    // as on the real device.
    if (busy_left_ != 0) return;
    busy_left_ = faults_.busy_polls;
    if (port == STATUS_PORT) {
      command(value);
    } else {
      data(value);
    }
  }

  void advance(uint64_t now) override {
    Lock lock(*this);
    if (on_owner_thread()) remember_time(now);
    if (sink_) sink_->advance(now);
  }

  void shutdown() override {
    // Also called on the way out of a crash, which may have struck while the
    // device was held: then there is nothing safe to do but leave it.
    std::unique_lock<std::timed_mutex> lock(mutex_, SHUTDOWN_WAIT);
    if (!lock.owns_lock() || !sink_) return;
    const uint64_t now = current_time();
    release(program_notes_, nullptr, now);
    release(thru_notes_, nullptr, now);
    sink_->close();
    sink_.reset();
  }

  void midi_in(const uint8_t* bytes, std::size_t count) override {
    // One parser for one stream; a second caller waits for the first. The
    // device lock is taken per message so that the program's own messages
    // slip in between the messages of a long burst.
    std::lock_guard<std::mutex> input_lock(input_mutex_);
    bool queued = false;
    for (std::size_t i = 0; i < count; ++i) {
      MidiMessage message;
      message.size = parser_.feed(bytes[i], message.bytes);
      if (message.size == 0) continue;
      {
        // A device held this long is on its way out: the message is dropped.
        std::unique_lock<std::timed_mutex> lock(mutex_, INPUT_WAIT);
        if (!lock.owns_lock()) continue;
        queued = input_.put_whole(message.bytes, message.size) || queued;
        pass_thru(message);
      }
      // The program's own calls go first: a flood of input never holds them
      // up for longer than one message.
      while (waiting_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    }
    if (queued) wake_machine();
  }

 private:
  // Device calls from the program: they announce themselves, so that a MIDI
  // IN thread lets them have the device next.
  class Lock {
   public:
    explicit Lock(EmulatedMpu401& device) : device_(device) {
      device_.waiting_.fetch_add(1, std::memory_order_acq_rel);
      device_.mutex_.lock();
      device_.waiting_.fetch_sub(1, std::memory_order_acq_rel);
    }
    ~Lock() { device_.mutex_.unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    EmulatedMpu401& device_;
  };

  void pass_thru(MidiMessage& message) {
    if (!thru_ || !sink_) return;
    message.time_us = current_time();
    // A note the program holds keeps sounding until the program lets go.
    const bool held = is_note_off(message) && program_notes_.on[message.bytes[0] & 0x0F][message.bytes[1]];
    thru_notes_.track(message);
    if (!held) sink_->send(message);
  }

  static bool is_note_off(const MidiMessage& m) {
    const uint8_t kind = m.bytes[0] & 0xF0;
    return m.size == 3 && (kind == 0x80 || (kind == 0x90 && m.bytes[2] == 0));
  }

  void command(uint8_t value) {
    pending_size_ = 0;  // a command ends any message cut short
    expected_size_ = 0;
    switch (value) {
      case CMD_RESET:
        output_.count = 0;
        input_.count = 0;
        set_thru(false);
        break;
      case CMD_THRU_OFF:
        set_thru(false);
        break;
      case CMD_THRU_ON:
        set_thru(true);
        break;
      case CMD_SEND_DATA:
        expected_size_ = 1;  // the status byte decides the rest
        break;
      default:
        break;  // every other command is acknowledged and ignored
    }
    queue_output(faults_.wrong_ack != 0 ? faults_.wrong_ack : ACK);
  }

  void data(uint8_t value) {
    if (expected_size_ == 0) return;  // data outside a message: ignored
    if (pending_size_ == 0) {
      if (value < 0x80 || value >= 0xF0) {
        expected_size_ = 0;  // not a channel status: the message is refused
        return;
      }
      expected_size_ = MidiStream::message_length(value);
    } else if (value >= 0x80) {
      expected_size_ = 0;  // a data byte that is not one: the message is refused
      pending_size_ = 0;
      return;
    }
    pending_.bytes[pending_size_++] = value;
    if (pending_size_ < expected_size_) return;
    pending_.size = pending_size_;
    pending_.time_us = current_time();
    for (uint8_t i = pending_size_; i < 3; ++i) pending_.bytes[i] = 0;
    expected_size_ = 0;
    pending_size_ = 0;
    if (!sink_) return;
    program_notes_.track(pending_);
    sink_->send(pending_);
  }

  void queue_output(uint8_t byte) { output_.put_whole(&byte, 1); }

  void set_thru(bool on) {
    if (thru_ && !on && sink_) release(thru_notes_, &program_notes_, current_time());
    if (!on) thru_notes_.clear();
    thru_ = on;
  }

  // Sends a note-off for every note of table still sounding (skipping those
  // that keep sounding for the other table) and lifts a held sustain pedal.
  void release(NoteTable& table, const NoteTable* keep, uint64_t now) {
    for (uint8_t channel = 0; channel < 16; ++channel) {
      for (uint8_t note = 0; note < 128; ++note) {
        if (!table.on[channel][note]) continue;
        table.on[channel][note] = false;
        if (keep != nullptr && keep->on[channel][note]) continue;
        send_now(uint8_t(0x80 | channel), note, 127, now);
      }
      if (table.sustain[channel]) {
        table.sustain[channel] = false;
        if (keep == nullptr || !keep->sustain[channel]) {
          send_now(uint8_t(0xB0 | channel), SUSTAIN_CONTROLLER, 0, now);
        }
      }
    }
  }

  void send_now(uint8_t status, uint8_t data1, uint8_t data2, uint64_t now) {
    MidiMessage m;
    m.time_us = now;
    m.size = 3;
    m.bytes[0] = status;
    m.bytes[1] = data1;
    m.bytes[2] = data2;
    sink_->send(m);
  }

  bool on_owner_thread() const { return std::this_thread::get_id() == owner_; }

  void remember_time(uint64_t now) {
    anchor_us_ = now;
    anchor_steady_ = std::chrono::steady_clock::now();
  }

  // The machine clock; a caller on another thread (a MIDI IN callback) may not
  // ask the machine, so it gets the last clock reading plus the time since.
  uint64_t current_time() {
    if (on_owner_thread() && backend() != nullptr) {
      const uint64_t now = pc::now_us();
      remember_time(now);
      return now;
    }
    const auto elapsed = std::chrono::steady_clock::now() - anchor_steady_;
    return anchor_us_ + uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
  }

  static constexpr std::chrono::milliseconds SHUTDOWN_WAIT{200}, INPUT_WAIT{100};
  std::timed_mutex mutex_;  // the device state and the sink
  std::atomic<int> waiting_{0};  // program calls waiting for mutex_
  std::mutex input_mutex_;  // the MIDI IN parser
  std::unique_ptr<MidiSink> sink_;
  Mpu401Faults faults_;
  uint32_t busy_left_ = 0;

  // Bytes waiting at the data port, first in first out.
  template <std::size_t CAPACITY>
  struct ByteQueue {
    uint8_t bytes[CAPACITY] = {};
    std::size_t first = 0, count = 0;

    // All of the bytes, or none when they do not fit.
    bool put_whole(const uint8_t* put, std::size_t n) {
      if (CAPACITY - count < n) return false;
      for (std::size_t i = 0; i < n; ++i) bytes[(first + count++) % CAPACITY] = put[i];
      return true;
    }
    uint8_t take() {
      const uint8_t byte = bytes[first];
      first = (first + 1) % CAPACITY;
      --count;
      return byte;
    }
  };
  ByteQueue<OUTPUT_CAPACITY> output_;  // answers to commands
  ByteQueue<INPUT_CAPACITY> input_;    // MIDI IN, for the program to read

  MidiMessage pending_;
  uint8_t pending_size_ = 0;   // bytes of the message received so far
  uint8_t expected_size_ = 0;  // 0: no message open

  bool thru_ = false;
  NoteTable program_notes_, thru_notes_;
  MidiStream parser_;

  std::thread::id owner_;
  uint64_t anchor_us_ = 0;
  std::chrono::steady_clock::time_point anchor_steady_;
};

}  // namespace

std::unique_ptr<Mpu401> make_mpu401(std::unique_ptr<MidiSink> sink, Mpu401Faults faults) {
  return std::make_unique<EmulatedMpu401>(std::move(sink), faults);
}

}  // namespace pc
