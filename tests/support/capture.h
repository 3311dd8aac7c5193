// A sink that keeps what it receives, for tests of the interface and driver.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mpu401/midi_sink.h"

namespace midi_test {

// What a CaptureSink saw; shared, since the device owns the sink.
struct Captured {
  std::mutex mutex;
  std::vector<pc::MidiMessage> messages;
  bool closed = false;
  std::size_t messages_before_close = 0;

  // The messages as text, "90 3c 7f" each, for readable failures.
  std::vector<std::string> bytes() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(text(m));
    return out;
  }
  static std::string text(const pc::MidiMessage& m) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < m.size; ++i) {
      if (i) s += ' ';
      s += digits[m.bytes[i] >> 4];
      s += digits[m.bytes[i] & 15];
    }
    return s;
  }
};

class CaptureSink : public pc::MidiSink {
 public:
  explicit CaptureSink(std::shared_ptr<Captured> into) : into_(std::move(into)) {}
  std::string name() const override { return "the test's capture"; }
  void send(const pc::MidiMessage& m) override {
    std::lock_guard<std::mutex> lock(into_->mutex);
    into_->messages.push_back(m);
  }
  void close() override {
    std::lock_guard<std::mutex> lock(into_->mutex);
    if (!into_->closed) into_->messages_before_close = into_->messages.size();
    into_->closed = true;
  }

 private:
  std::shared_ptr<Captured> into_;
};

}  // namespace midi_test
