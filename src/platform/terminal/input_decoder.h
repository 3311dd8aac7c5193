// Turns the raw bytes a terminal sends into BIOS key codes and mouse-driver
// events. A pure push parser: it knows no terminal type, so the same bytes
// give the same codes under every TERM. A lone ESC (or an unfinished escape
// sequence) waits ESC_TIMEOUT_US for the rest before it is resolved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace pc::terminal {

struct Match;  // what an escape-sequence family makes of some bytes

// How long an unfinished escape sequence waits for its next byte.
constexpr uint64_t ESC_TIMEOUT_US = 25'000;

class InputDecoder {
 public:
  // Feeds bytes that arrived at now_us; finished events are appended to out.
  void feed(std::string_view bytes, uint64_t now_us, std::vector<InputEvent>& out);
  // Resolves an unfinished sequence once its time-out has passed at now_us
  // (a lone ESC becomes the Esc key, anything else unfinished is dropped).
  void expire(uint64_t now_us, std::vector<InputEvent>& out);
  // When expire has something to do; UINT64_MAX when nothing is pending.
  uint64_t deadline_us() const;
  // The screen the mouse reports are for, in cells (80 x 25 until told).
  void set_screen(int rows, int columns);
  // Mouse buttons held as the reports so far say (bit 0 left, bit 1 right).
  uint16_t buttons() const { return buttons_; }
  // Bytes held back for an unfinished sequence (a few kilobytes at most).
  size_t pending_bytes() const { return pending_.size(); }

 private:
  // Decodes one token at the start of s; returns the bytes it used, or 0
  // when s is the unfinished start of a token (only when !final).
  size_t decode(std::string_view s, bool final, std::vector<InputEvent>& out);
  size_t decode_escape(std::string_view s, bool final, std::vector<InputEvent>& out);
  // One function per family of escape sequences, tried in turn on s (which
  // starts with ESC and one byte more).
  using Family = Match (InputDecoder::*)(std::string_view s, std::vector<InputEvent>& out);
  Match ss3_key(std::string_view s, std::vector<InputEvent>& out);
  Match x10_mouse(std::string_view s, std::vector<InputEvent>& out);
  Match console_key(std::string_view s, std::vector<InputEvent>& out);
  Match sgr_mouse(std::string_view s, std::vector<InputEvent>& out);
  Match csi_key(std::string_view s, std::vector<InputEvent>& out);
  void mouse(int button_code, bool release, int x, int y, std::vector<InputEvent>& out);

  std::string pending_;
  uint64_t pending_since_ = 0;
  uint16_t buttons_ = 0;
  int rows_ = 25, columns_ = 80;
};

}  // namespace pc::terminal
