// DOS file, clock and delay services with one result convention.
#include "tui/dos.h"

#include "platform/load_state.h"
#include "platform/pc.h"

// Volatile because the handler changes it during a DOS call, so its value must be read afresh
// afterwards.
volatile int16_t critical_error_flag = 0;
char thousands_separator = ',';

namespace {

// The getters return pointers into these two records, so a later call overwrites what an earlier
// one returned; copy what has to last.
DosDate date_record;
DosTime time_record;

constexpr uint32_t SIZE_FAILED = 0xFFFFFFFF;
constexpr uint32_t WHOLE_FILE = 0xFFFFFFFF;  // from 0, the lock reaches past any end
// 24 * 60 * 60 * 100.
constexpr uint32_t HUNDREDTHS_PER_DAY = 8640000;

// The result of a failed call: -1 after a cancelled critical error.
int16_t failure(uint16_t dos_error) {
  // The flag outranks the DOS code, and is then cleared so that it cannot colour a later result.
  const int16_t result = critical_error_flag ? int16_t{-1} : static_cast<int16_t>(dos_error);
  critical_error_flag = 0;
  return result;
}

// The result of a call that either works or fails as a whole.
int16_t outcome(uint16_t error) {
  // Success outranks the flag: a call that returned no error gives 0 even if a critical error was
  // noted on the way.
  if (error != 0) return failure(error);
  critical_error_flag = 0;
  return 0;
}

// The result of a transfer DOS reported as done.
int16_t transferred(uint16_t done, uint16_t count, int16_t short_result) {
  // The flag is checked although DOS reported no error, so a cancelled transfer gives -1 rather
  // than passing as short or complete.
  if (critical_error_flag) {
    critical_error_flag = 0;
    return -1;
  }
  return done < count ? short_result : 0;
}

// The result of a call that opens a handle.
int16_t opened(uint16_t error, uint16_t handle, uint16_t* handle_out) {
  // On failure *handle_out keeps its old value.
  if (error != 0) return failure(error);
  critical_error_flag = 0;
  if (handle_out) *handle_out = handle;
  return 0;
}

// 23:59:59.99 gives 8639999, one less than HUNDREDTHS_PER_DAY.
uint32_t hundredths_of_day(const pc::DosDateTime& t) {
  return ((static_cast<uint32_t>(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

// Writes exactly two characters and no terminator; 7 becomes "07".
void two_digits(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10 % 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

int16_t dos_open(const char* path, uint16_t* handle_out, int16_t mode) {
  critical_error_flag = 0;
  uint16_t handle = 0;
  const uint16_t error = pc::dos_open(path, static_cast<uint8_t>(mode), handle);
  return opened(error, handle, handle_out);
}

int16_t dos_create(const char* path, uint16_t* handle_out, int16_t attributes) {
  critical_error_flag = 0;
  uint16_t handle = 0;
  const uint16_t error = pc::dos_create(path, static_cast<uint16_t>(attributes), handle);
  return opened(error, handle, handle_out);
}

int16_t dos_create_new(const char* path, uint16_t* handle_out, int16_t attributes) {
  critical_error_flag = 0;
  uint16_t handle = 0;
  const uint16_t error = pc::dos_create_new(path, static_cast<uint16_t>(attributes), handle);
  return opened(error, handle, handle_out);
}

int16_t dos_close(uint16_t handle) {
  critical_error_flag = 0;
  const uint16_t error = pc::dos_close(handle);
  if (error != 0) return failure(error);
  return 0;
}

int16_t dos_read(uint16_t handle, void* buffer, uint16_t count) {
  critical_error_flag = 0;
  uint16_t done = 0;
  const uint16_t error = pc::dos_read(handle, buffer, count, done);
  if (error != 0) return static_cast<int16_t>(error);
  return transferred(done, count, 30);
}

int16_t dos_write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done_out) {
  critical_error_flag = 0;
  uint16_t done = 0;
  const uint16_t error = pc::dos_write(handle, buffer, count, done);
  // Stored before the error check, so the caller gets the count even when the write failed.
  if (done_out) *done_out = done;
  if (error != 0) return static_cast<int16_t>(error);
  return transferred(done, count, 29);
}

uint32_t dos_file_size(uint16_t handle) {
  critical_error_flag = 0;
  uint32_t here = 0, end = 0, back = 0;
  // Moving by 0 from the current position only reads it. A position that does not fit in 32 bits
  // could not be restored, so the function gives up before moving the pointer.
  if (pc::dos_seek(handle, 1, 0, here) != 0 || here == pc::POSITION_PAST_32_BITS) return SIZE_FAILED;
  if (pc::dos_seek(handle, 2, 0, end) != 0) return SIZE_FAILED;
  pc::dos_seek(handle, 0, static_cast<int32_t>(here), back);
  return end;
}

int16_t dos_seek(uint16_t handle, int32_t offset, int16_t origin, uint32_t* position_out) {
  critical_error_flag = 0;
  uint32_t position = 0;
  const uint16_t error = pc::dos_seek(handle, static_cast<uint8_t>(origin), offset, position);
  if (error != 0) return failure(error);
  critical_error_flag = 0;
  if (position_out) *position_out = position;
  return 0;
}

int16_t dos_lock_file(uint16_t handle) {
  critical_error_flag = 0;
  return static_cast<int16_t>(pc::dos_lock(handle, 0, 0, WHOLE_FILE));
}

// Names the same range as dos_lock_file, because DOS releases a lock only for exactly the region
// that was locked.
int16_t dos_unlock_file(uint16_t handle) {
  critical_error_flag = 0;
  return static_cast<int16_t>(pc::dos_lock(handle, 1, 0, WHOLE_FILE));
}

int16_t dos_true_name(const char* path, char* out, uint16_t size) {
  critical_error_flag = 0;
  const uint16_t error = pc::dos_true_name(path, out, size);
  if (error != 0) return failure(error);
  return 0;
}

int16_t dos_rename(const char* from, const char* to) {
  critical_error_flag = 0;
  return outcome(pc::dos_rename(from, to));
}

int16_t dos_delete(const char* path) {
  critical_error_flag = 0;
  return outcome(pc::dos_delete(path));
}

int16_t dos_make_directory(const char* path) {
  critical_error_flag = 0;
  return outcome(pc::dos_make_directory(path));
}

int16_t file_read_whole(const char* path, void* buffer, uint16_t* size_inout) {
  uint16_t handle = 0;
  int16_t result = dos_open(path, &handle, 0);
  if (result != 0) return result;
  // Compared in 32 bits: a file of 64 KB or more must not pass as a small one.
  const uint32_t size = dos_file_size(handle);
  // A failed size query returns 0xFFFFFFFF, which exceeds any 16-bit capacity, so it ends here
  // with 255 as well.
  if (size > *size_inout) {
    dos_close(handle);
    return 255;
  }
  // The check above keeps size within 16 bits, so the cast loses nothing.
  result = dos_read(handle, buffer, static_cast<uint16_t>(size));
  if (result > 0) {
    dos_close(handle);
    return result;
  }
  if (result < 0) return result;  // the handle stays open after a cancelled critical error
  *size_inout = static_cast<uint16_t>(size);
  // By now the buffer and *size_inout are filled, yet an error from closing still makes the whole
  // read count as failed.
  return dos_close(handle);
}

// The old contents are gone once the create succeeds, so a write that fails afterwards does not
// leave the previous file intact.
int16_t file_write_whole(const char* path, const void* buffer, uint16_t length) {
  uint16_t handle = 0;
  const int16_t result = dos_create(path, &handle, FILE_ARCHIVE);
  if (result != 0) return result;
  return file_write_and_close(handle, buffer, length);
}

int16_t file_write_and_close(uint16_t handle, const void* buffer, uint16_t length) {
  const int16_t result = dos_write(handle, buffer, length);
  if (result > 0) {
    // The result of this close is ignored so that the write error is the one reported.
    dos_close(handle);
    return result;
  }
  if (result < 0) return result;  // the handle stays open after a cancelled critical error
  return dos_close(handle);
}

DosDate* dos_get_date() {
  const pc::DosDateTime t = pc::dos_get_date_time();
  date_record.weekday = t.weekday;
  date_record.day = t.day;
  date_record.month = t.month;
  date_record.year = static_cast<int16_t>(t.year);
  return &date_record;
}

// Refreshes the record that dos_time returns and gives back the text inside it; five past nine
// reads "09:05".
char* dos_get_time() {
  const pc::DosDateTime t = pc::dos_get_date_time();
  time_record.hours = t.hours;
  time_record.minutes = t.minutes;
  time_record.seconds = t.seconds;
  time_record.hundredths = t.hundredths;
  two_digits(time_record.time_text, t.hours);
  time_record.time_text[2] = ':';
  two_digits(time_record.time_text + 3, t.minutes);
  time_record.time_text[5] = '\0';
  return time_record.time_text;
}

DosTime* dos_time() { return &time_record; }

// Polls the clock without yielding. The longest count, 65535, is under 11 minutes, so a wait
// crosses midnight at most once.
void delay_hundredths(uint16_t count) {
  const uint32_t start = hundredths_of_day(pc::dos_get_date_time());
  const uint32_t end = start + count;
  for (;;) {
    uint32_t now = hundredths_of_day(pc::dos_get_date_time());
    // Starting at 8639990 with a count of 50, end is 8640040; a reading of 40 after midnight
    // becomes 8640040 and ends the wait.
    if (now < start) now += HUNDREDTHS_PER_DAY;  // past midnight
    if (now >= end) return;
  }
}

char* format_grouped(int32_t value, char* buffer) {
  char digits[12];
  int n = 0;
  // Negating as unsigned also works for the lowest value, whose magnitude 2147483648 does not fit
  // in int32_t.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // Digits come out lowest first, and the body runs once even for 0, giving "0".
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char* out = buffer;
  if (value < 0) *out++ = '-';
  for (int i = n - 1; i >= 0; --i) {
    *out++ = digits[i];
    // The index i is the number of digits still to come: 1234567 gets separators at i = 6 and i =
    // 3, making "1,234,567". The longest result, "-2,147,483,648", takes 15 bytes with its
    // terminator.
    if (i > 0 && i % 3 == 0) *out++ = thousands_separator;
  }
  *out = '\0';
  return buffer;
}

int16_t dos_major_version() { return pc::dos_major_version(); }

void dos_print(const char* text) { pc::stdout_write(text); }

void dos_exit(int16_t code) { pc::exit(code); }

// The records are cleared in place, so pointers handed out earlier stay valid but show zeros and
// an empty time text.
void dos_state_reset() {
  critical_error_flag = 0;
  thousands_separator = ',';
  date_record = DosDate{};
  time_record = DosTime{};
}
const pc::LoadStateReset load_state_reset(dos_state_reset);
