// File wrappers, whole-file operations, date, time, delay and grouped numbers.
#include "tui/dos.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/pc.h"

namespace {

using pc::headless::FaultKind;
using pc::headless::FileOp;
using pc::headless::Session;
using pc::headless::Options;

// Checks the DOS-style file calls, the clock and date, delays and number grouping against a
// headless session with its own files, clock and faults. The file calls return 0 or an error code
// and pass handles and sizes back through pointers, so the cases check both. Time runs on the
// session's clock, set through Options before the Session is built and read in microseconds with
// now_us.
std::vector<uint8_t> bytes(size_t n) {
  std::vector<uint8_t> v(n);
  // 7 is odd, so the pattern takes 256 bytes to repeat, and shifted or missing data shows up in a
  // comparison.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
  return v;
}

TEST(WholeFileRead, BySizeAgainstCapacity) {
  struct Case {
    const char* name;
    size_t file_size;  // SIZE_MAX: no file
    uint16_t capacity;
    int16_t result;
    uint16_t size_after;
  };
  // size goes in as the capacity and comes back as the length read, but keeps its value on an
  // error. The file of 65636 bytes would look like 100 in 16 bits and seem to fit, so the full
  // length has to be compared.
  const Case cases[] = {
      {"exact", 172, 172, 0, 172},
      {"smaller", 100, 172, 0, 100},
      {"empty", 0, 172, 0, 0},
      {"larger", 200, 172, 255, 172},
      {"64 KB and more is not a small file", 65536 + 100, 172, 255, 172},
      {"missing", SIZE_MAX, 172, 2, 172},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session m;
    const auto content = c.file_size == SIZE_MAX ? std::vector<uint8_t>{} : bytes(c.file_size);
    if (c.file_size != SIZE_MAX) m.write_file("UDA.INI", content);
    std::vector<uint8_t> buffer(172, 0xEE);
    uint16_t size = c.capacity;
    EXPECT_EQ(file_read_whole(m.path("UDA.INI").c_str(), buffer.data(), &size), c.result);
    EXPECT_EQ(size, c.size_after);
    if (c.result == 0) {
      EXPECT_TRUE(std::equal(content.begin(), content.end(), buffer.begin()));
      // The byte after a shorter file must still be 0xEE: the read neither clears nor terminates
      // the rest of the buffer. For a full buffer the last byte is checked instead.
      EXPECT_EQ(buffer[c.file_size < 172 ? c.file_size : 171], c.file_size < 172 ? 0xEE : content[171]);
    } else {
      EXPECT_EQ(buffer, std::vector<uint8_t>(172, 0xEE));  // nothing read
    }
  }
}

TEST(WholeFileRead, NameMatchesWithoutCase) {
  Session m;
  m.write_file("uda.ini", std::string("abc"));
  // Zeroed because the read adds no terminator; the zero after "abc" ends the string.
  char buffer[8] = {};
  uint16_t size = 8;
  EXPECT_EQ(file_read_whole(m.path("UDA.INI").c_str(), buffer, &size), 0);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(std::string(buffer), "abc");
}

TEST(WholeFileWrite, CreatesAndTruncates) {
  Session m;
  // The old file is longer than the new data, so without truncation 328 old bytes would remain.
  m.write_file("OUT.DAT", std::string(500, 'x'));
  const auto data = bytes(172);
  EXPECT_EQ(file_write_whole(m.path("OUT.DAT").c_str(), data.data(), 172), 0);
  EXPECT_EQ(m.file_bytes("OUT.DAT"), data);
}

TEST(Wrappers, ErrorsAndShortTransfers) {
  Session m;
  uint16_t handle = 0xBEEF;
  EXPECT_EQ(dos_open(m.path("NONE.DAT").c_str(), &handle, 0), 2);
  // A failed open leaves the caller's handle as it was.
  EXPECT_EQ(handle, 0xBEEF);
  EXPECT_EQ(dos_open(m.path("NODIR/NONE.DAT").c_str(), &handle, 0), 3);

  m.write_file("TEN.DAT", std::string("0123456789"));
  ASSERT_EQ(dos_open(m.path("TEN.DAT").c_str(), &handle, 2), 0);
  EXPECT_EQ(dos_file_size(handle), 10u);
  char buffer[16] = {};
  EXPECT_EQ(dos_read(handle, buffer, 4), 0);
  EXPECT_EQ(dos_file_size(handle), 10u);  // the position is kept
  EXPECT_EQ(dos_read(handle, buffer, 4), 0);
  EXPECT_EQ(std::string(buffer, 4), "4567");
  // The two reads before this took eight of the ten bytes. Asking for four with two left gives
  // code 30, not a count.
  EXPECT_EQ(dos_read(handle, buffer, 4), 30);  // two left
  EXPECT_EQ(dos_seek(handle, 1), 0);
  EXPECT_EQ(dos_read(handle, buffer, 2), 0);
  EXPECT_EQ(std::string(buffer, 2), "12");
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_EQ(dos_close(handle), 6);
  EXPECT_EQ(dos_read(handle, buffer, 1), 6);
  EXPECT_EQ(dos_file_size(handle), 0xFFFFFFFFu);
}

TEST(Wrappers, FullDiskIsAShortWrite) {
  Session m;
  uint16_t handle = 0;
  ASSERT_EQ(dos_create(m.path("FULL.DAT").c_str(), &handle, 0x20), 0);
  // Set after dos_create, and for writes alone, so the file opens normally and the write is what
  // fails. A short write gives 29.
  m.fault("FULL.DAT", FileOp::WRITE, FaultKind::DISK_FULL);
  const auto data = bytes(100);
  EXPECT_EQ(dos_write(handle, data.data(), 100), 29);
  dos_close(handle);
  m.clear_faults();
  m.fault("WHOLE.DAT", FileOp::WRITE, FaultKind::DISK_FULL);
  EXPECT_EQ(file_write_whole(m.path("WHOLE.DAT").c_str(), data.data(), 100), 29);
}

// A flag left over from an earlier call never changes a later result.
TEST(Wrappers, StaleCriticalFlagIsIgnored) {
  Session m;
  m.write_file("A.DAT", std::string("abcd"));
  uint16_t handle = 0;
  struct Case {
    const char* name;
    int16_t (*call)(Session&, uint16_t&);
    int16_t result;
  };
  const Case cases[] = {
      {"open", [](Session& mm, uint16_t& h) { return dos_open(mm.path("A.DAT").c_str(), &h, 0); }, 0},
      {"open missing", [](Session& mm, uint16_t& h) { return dos_open(mm.path("B.DAT").c_str(), &h, 0); }, 2},
      {"read", [](Session& mm, uint16_t&) {
         uint16_t h = 0;
         dos_open(mm.path("A.DAT").c_str(), &h, 0);
         char b[4];
         // The dos_open above has cleared the flag set by the loop, so it is raised again right
         // before the call under test.
         critical_error_flag = 1;
         return dos_read(h, b, 4);
       }, 0},
      {"close bad handle", [](Session&, uint16_t&) { return dos_close(99); }, 6},
      {"seek", [](Session& mm, uint16_t&) {
         uint16_t h = 0;
         dos_open(mm.path("A.DAT").c_str(), &h, 0);
         critical_error_flag = 1;
         return dos_seek(h, 2);
       }, 0},
  };
  for (const Case& c : cases) {
    critical_error_flag = 1;
    EXPECT_EQ(c.call(m, handle), c.result) << c.name;
    EXPECT_EQ(critical_error_flag, 0) << c.name;
  }
}

TEST(Clock, TimeText) {
  struct Case {
    int hours, minutes;
    const char* text;
  };
  for (const Case c : {Case{7, 3, "07:03"}, Case{9, 5, "09:05"}, Case{0, 0, "00:00"}, Case{23, 59, "23:59"},
                       Case{12, 30, "12:30"}}) {
    Options o;
    o.hours = c.hours;
    o.minutes = c.minutes;
    o.seconds = 17;
    o.hundredths = 42;
    Session m(o);
    // dos_get_time comes first: it takes the new time, and dos_time then gives the fields of that
    // reading.
    EXPECT_STREQ(dos_get_time(), c.text);
    EXPECT_EQ(dos_time()->hours, c.hours);
    EXPECT_EQ(dos_time()->minutes, c.minutes);
    EXPECT_EQ(dos_time()->seconds, 17);
    EXPECT_LT(dos_time()->hundredths, 100);
  }
}

TEST(Clock, Date) {
  Options o;
  o.year = 2026;
  o.month = 12;
  o.day = 22;
  Session m(o);
  const DosDate* d = dos_get_date();
  EXPECT_EQ(d->year, 2026);
  EXPECT_EQ(d->month, 12);
  EXPECT_EQ(d->day, 22);
  EXPECT_EQ(d->weekday, 2);  // a Tuesday
}

TEST(Delay, AcrossMidnight) {
  Options o;
  o.hours = 23;
  o.minutes = 59;
  o.seconds = 59;
  o.hundredths = 50;
  Session m(o);
  const uint64_t start = m.now_us();
  // One second from 23:59:59.50 ends at 00:00:00.50, where the time of day is smaller than at the
  // start; a plain difference of the two would be negative.
  delay_hundredths(100);
  const uint64_t waited = m.now_us() - start;
  EXPECT_GE(waited, 1000000u);
  EXPECT_LT(waited, 1060000u);  // within one tick of the clock
  dos_get_time();
  EXPECT_STREQ(dos_time()->time_text, "00:00");
  EXPECT_EQ(dos_time()->seconds, 0);
  // This test sets no date, so the 23rd follows from the default day in Options.
  EXPECT_EQ(dos_get_date()->day, 23);
}

// Delays one after the other, nothing else between them: each one starts on
// the hundredth the last one ended on, so none of them lasts a hundredth
// longer than asked.
TEST(Delay, BackToBackDelaysLastWhatTheyAsk) {
  Session m;
  // Without this, the first measured delay could begin partway through a hundredth and the exact
  // comparisons below would not hold.
  delay_hundredths(1);  // now on the beginning of a hundredth
  const uint64_t start = m.now_us();
  delay_hundredths(10);
  EXPECT_EQ(m.now_us() - start, 100000u);
  for (int i = 0; i < 5; ++i) delay_hundredths(3);
  // 10 + 5 * 3 = 25 hundredths, so even one extra hundredth in the chain would show.
  EXPECT_EQ(m.now_us() - start, 250000u);
}

TEST(FormatGrouped, Table) {
  struct Case {
    int32_t value;
    const char* text;
  };
  // -999 and -100000 check that no comma follows the sign directly. INT32_MIN has no positive
  // counterpart in 32 bits, so simply negating it would overflow.
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1234, "1,234"},
      {100000, "100,000"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {-999, "-999"},
      {-100000, "-100,000"},
      {INT32_MAX, "2,147,483,647"},
      {INT32_MIN, "-2,147,483,648"},
  };
  for (const Case& c : cases) {
    // The longest text, "-2,147,483,648", takes 14 characters and a terminator.
    char buffer[16];
    EXPECT_EQ(format_grouped(c.value, buffer), buffer);
    EXPECT_STREQ(buffer, c.text) << c.value;
  }
}

}  // namespace
