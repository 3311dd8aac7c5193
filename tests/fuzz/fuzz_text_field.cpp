// libFuzzer: the text entry field. The first six bytes make the field
// (capacity, width, class, mode, template, specials), the rest are key
// codes two bytes each; the text must stay inside its buffer and
// max_length, zero after its end, and made of the characters it admits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/headless/headless.h"
#include "tui/screen.h"
#include "tui/text_field.h"

namespace {

// GUARD bytes lie on each side of the text so that a write outside it shows; CAPACITY is the
// largest max_length an input can choose.
constexpr int GUARD = 16, CAPACITY = 200;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

const uint16_t CLASSES[] = {CC_ANY, CC_DIGITS, CC_LETTERS, CC_PATH | CC_UPPER, CC_FILENAME, CC_WILDPATH,
                            CC_DIGITS | CC_SIGN, CC_PUNCT, CC_LETTERS | CC_ACCENTED, 0};
const char* const TEMPLATES[] = {nullptr, "/", "-:"};
const char* const SPECIALS[] = {nullptr, "*", "?~"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pc::headless::Session m;
  // Set up once: later inputs share the session and its text screen, while the field and its
  // memory are made anew for each.
  static bool screen = [] {
    set_text_mode();
    return true;
  }();
  (void)screen;
  if (size < 6) return 0;
  uint8_t memory[GUARD + CAPACITY + 1 + GUARD];
  std::memset(memory, 0xA5, sizeof memory);
  char* buffer = reinterpret_cast<char*>(memory + GUARD);
  TextField f{};
  f.max_length = static_cast<int16_t>(1 + data[0] % CAPACITY);
  // Only max_length + 1 bytes are cleared; the rest of memory keeps 0xA5 and counts as guard. With
  // data[0] = 4, max_length is 5, bytes 16 to 21 are the buffer and a write to byte 22 is already
  // caught.
  std::memset(buffer, 0, static_cast<size_t>(f.max_length) + 1);
  f.width = static_cast<int16_t>(1 + data[1] % 70);
  f.row = 10;
  // Keeps the field within 80 columns: a width of 70 leaves columns 0 to 10.
  f.column = static_cast<int16_t>(data[1] % (80 - f.width + 1));
  f.char_class = CLASSES[data[2] % (sizeof CLASSES / sizeof CLASSES[0])];
  f.insert = data[3] & 1;
  f.special_ends = static_cast<int16_t>((data[3] >> 1) % 3);
  f.template_chars = TEMPLATES[data[4] % 3];
  f.specials = SPECIALS[data[5] % 3];
  f.buffer = buffer;
  f.attr = 0x70;
  text_field(FM_RESET, &f);
  const std::string templates = f.template_chars ? f.template_chars : "";
  const std::string specials = f.specials ? f.specials : "";
  auto admitted = [&](uint8_t c) {
    if (c < 0x20 || c == 0x7F) return false;
    // The class admits a character only if the filter returns it unchanged; one it would convert
    // must not stand in the text unconverted.
    if (char_filter(c, f.char_class) == c) return true;
    if (f.special_ends != 1 && specials.find(static_cast<char>(c)) != std::string::npos) return true;
    return templates.find(static_cast<char>(c)) != std::string::npos || (c == ' ' && !templates.empty());
  };
  // Key codes are read low byte first; an odd last byte is left out.
  for (size_t i = 6; i + 1 < size; i += 2) {
    text_field(TF_KEY, &f, static_cast<uint16_t>(data[i] | data[i + 1] << 8));
    for (int g = 0; g < GUARD; ++g) check(memory[g] == 0xA5);
    for (size_t g = GUARD + f.max_length + 1; g < sizeof memory; ++g) check(memory[g] == 0xA5);
    int n = 0;
    while (n <= f.max_length && buffer[n] != 0) ++n;
    // n gets to max_length + 1 only when the text has no terminating zero.
    check(n <= f.max_length);
    for (int j = n; j <= f.max_length; ++j) check(buffer[j] == 0);
    for (int j = 0; j < n; ++j) check(admitted(static_cast<uint8_t>(buffer[j])));
  }
  return 0;
}
