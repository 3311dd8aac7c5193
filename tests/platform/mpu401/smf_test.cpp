// The Standard MIDI File recording: its bytes, its timing read back, and
// that a failed write never damages the file already there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/mpu401/sinks/sinks.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Event {
  uint64_t ms;  // absolute time in ticks of one millisecond
  Bytes bytes;
  bool operator==(const Event&) const = default;
};

struct Smf {
  int format = -1, tracks = -1, division = -1;
  uint32_t tempo = 0;
  std::vector<Event> events;  // channel messages only
  bool ended = false;         // end-of-track seen as the last event
};

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint32_t be(const Bytes& b, std::size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b.at(at + i);
  return v;
}

// Reads a format 0 file back, strictly: any fault fails the test.
Smf parse(const Bytes& b) {
  Smf smf;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "MThd");
  EXPECT_EQ(be(b, 4, 4), 6u);
  smf.format = int(be(b, 8, 2));
  smf.tracks = int(be(b, 10, 2));
  smf.division = int(be(b, 12, 2));
  EXPECT_EQ(std::string(b.begin() + 14, b.begin() + 18), "MTrk");
  const std::size_t end = 22 + be(b, 18, 4);
  EXPECT_EQ(end, b.size()) << "track length matches the file";
  std::size_t at = 22;
  uint64_t now = 0;
  while (at < end && !smf.ended) {
    uint32_t delta = 0;
    uint8_t c;
    do {
      c = b.at(at++);
      delta = delta << 7 | (c & 0x7F);
    } while (c & 0x80);
    now += delta;
    const uint8_t status = b.at(at);
    EXPECT_GE(status, 0x80) << "no running status at " << at;
    if (status == 0xFF) {
      const uint8_t type = b.at(at + 1), length = b.at(at + 2);
      if (type == 0x51) smf.tempo = be(b, at + 3, 3);
      if (type == 0x2F) smf.ended = true;
      at += 3 + length;
      continue;
    }
    const std::size_t size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    smf.events.push_back({now, Bytes(b.begin() + long(at), b.begin() + long(at + size))});
    at += size;
  }
  EXPECT_TRUE(smf.ended);
  EXPECT_EQ(at, end);
  return smf;
}

pc::MidiMessage message(uint64_t us, Bytes bytes) {
  pc::MidiMessage m;
  m.time_us = us;
  m.size = uint8_t(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) m.bytes[i] = bytes[i];
  return m;
}

class SmfSink : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/uda-smf-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SmfSink, FormatZeroWithOneTickPerMillisecond) {
  const fs::path path = dir_ / "take.mid";
  std::string error;
  auto sink = pc::sinks::make_smf_sink(path, error);
  ASSERT_TRUE(sink) << error;
  // The first message sets time 0; the rest are rounded to the millisecond.
  const uint64_t t0 = 5'000'000'123;
  sink->send(message(t0, {0xC0, 0x00}));
  sink->send(message(t0 + 1'000, {0x90, 53, 127}));
  sink->send(message(t0 + 1'499, {0x90, 65, 127}));
  sink->send(message(t0 + 1'500, {0x90, 77, 127}));
  sink->send(message(t0 + 1'234'567, {0x80, 53, 127}));
  sink->send(message(t0 + 1'234'000, {0x80, 65, 127}));  // stamped a little late: no going back
  sink->send(message(t0 + 400'000'000, {0x89, 77, 127}));  // a delta needing four bytes
  sink->close();
  const Smf smf = parse(read_file(path));
  EXPECT_EQ(smf.format, 0);
  EXPECT_EQ(smf.tracks, 1);
  EXPECT_EQ(smf.division, 500);
  EXPECT_EQ(smf.tempo, 500000u);
  EXPECT_EQ(smf.events, (std::vector<Event>{{0, {0xC0, 0x00}},
                                            {1, {0x90, 53, 127}},
                                            {1, {0x90, 65, 127}},
                                            {2, {0x90, 77, 127}},
                                            {1235, {0x80, 53, 127}},
                                            {1235, {0x80, 65, 127}},
                                            {400000, {0x89, 77, 127}}}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1) << "no temporary file is left";
}

TEST_F(SmfSink, AnEmptyRecordingIsStillAValidFile) {
  const fs::path path = dir_ / "empty.mid";
  std::string error;
  auto sink = pc::sinks::make_smf_sink(path, error);
  ASSERT_TRUE(sink);
  sink.reset();  // destroyed without close: written all the same
  const Smf smf = parse(read_file(path));
  EXPECT_TRUE(smf.events.empty());
}

TEST_F(SmfSink, AnUnwritablePlaceIsReportedAtOnce) {
  std::string error;
  auto sink = pc::sinks::make_smf_sink(dir_ / "no" / "such" / "dir.mid", error);
  EXPECT_FALSE(sink);
  EXPECT_NE(error.find("dir.mid"), std::string::npos) << error;
}

TEST_F(SmfSink, AFailedWriteLeavesTheExistingFileAsItWas) {
  const fs::path path = dir_ / "keep.mid";
  const Bytes before(3000, 0x5A);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(before.data()), long(before.size()));
  std::string error;
  auto sink = pc::sinks::make_smf_sink(path, error);
  ASSERT_TRUE(sink) << error;
  for (int i = 0; i < 1000; ++i) sink->send(message(uint64_t(i) * 1000, {0x90, 60, 127}));
  // A full disk, as far as this process can tell: writes beyond 1 KB fail.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  sink->close();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(read_file(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1) << "no temporary file is left";
}

// A target that is not a regular file is never renamed over: a FIFO that
// is read from gets the recording straight and stays a FIFO; one that
// nobody reads, and a directory, are refused when the sink opens.
TEST_F(SmfSink, ATargetThatIsNoRegularFileIsWrittenStraightOrRefused) {
  const fs::path fifo = dir_ / "pipe.mid";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::string error;
  EXPECT_FALSE(pc::sinks::make_smf_sink(fifo, error)) << "a FIFO nobody reads";
  EXPECT_NE(error.find("pipe.mid"), std::string::npos) << error;

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto sink = pc::sinks::make_smf_sink(fifo, error);
  ASSERT_TRUE(sink) << error;
  sink->send(message(0, {0x90, 60, 127}));
  sink->close();
  Bytes got(4096);
  const ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  ASSERT_GT(n, 0);
  got.resize(size_t(n));
  EXPECT_EQ(parse(got).events, (std::vector<Event>{{0, {0x90, 60, 127}}}));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));

  error.clear();
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(pc::sinks::make_smf_sink((dir_ / "folder").string() + "/", error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "folder"), {}), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2) << "no temporary file is left";
}

// A link is written through: the file it points at gets the recording, the
// link stays, and nothing is left beside either.
TEST_F(SmfSink, ALinkIsWrittenThrough) {
  fs::create_directory(dir_ / "takes");
  std::ofstream(dir_ / "takes" / "take.mid") << "old";
  fs::create_symlink("takes/take.mid", dir_ / "latest.mid");
  std::string error;
  auto sink = pc::sinks::make_smf_sink(dir_ / "latest.mid", error);
  ASSERT_TRUE(sink) << error;
  sink->send(message(0, {0x90, 60, 127}));
  sink->close();
  EXPECT_TRUE(fs::is_symlink(dir_ / "latest.mid"));
  EXPECT_EQ(parse(read_file(dir_ / "takes" / "take.mid")).events.size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "takes"), {}), 1);
}

}  // namespace
