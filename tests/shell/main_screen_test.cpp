// The main screen as the user sees it: every cell of the colour screen, the
// attributes of its regions in colour and monochrome, and the status values.
#include "shell/main_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "session.h"
#include "tui/input.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;

const std::vector<std::string> MAIN_SCREEN = {
    "╒══════════════════════════════════════════════════════════════════════════════╕",
    "│                             « UDA Version 2.0 »                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│         ┌─────────────────────────────────────────────────────────┐          │",
    "│         │   F1  Help                     F6  Random Notes         │          │",
    "│         │                                                         │          │",
    "│         │   F2  Melodic Intervals        F7  Score                │          │",
    "│         │                                                         │          │",
    "│         │   F3  Harmonic Intervals       F8  Options              │          │",
    "│         │                                                         │          │",
    "│         │   F4  3 Notes Chords           F9  About UDA            │          │",
    "│         │                                                         │          │",
    "│         │   F5  4 Notes Chords           ESC EXIT                 │          │",
    "│         └─────────────────────────────────────────────────────────┘          │",
    "│                                                                              │",
    "│                                                                              │",
    "│ ┌──────────────────────────────────────────────────────────────────────────┐ │",
    "│ │    MIDI CHANNEL: 1         MIDI PROGRAM: default      MIDI THRU: ON      │ │",
    "│ │                                                                          │ │",
    "│ │    LOG: OFF       FILENAME: UDA.LOG                                      │ │",
    "│ └──────────────────────────────────────────────────────────────────────────┘ │",
    "│                                                                              │",
    "╘══════════════════════════════════════════════════════════════════════════════╛",
};

// A rectangle of one attribute; later entries paint over earlier ones.
struct Region {
  int top, left, bottom, right;
  uint8_t colour, mono;
};
const Region REGIONS[] = {
    {0, 0, 24, 79, 0x17, 0x70},   // background, outer frame, title
    {5, 10, 15, 68, 0x30, 0x07},  // menu box and its items
    {6, 69, 16, 69, 0x08, 0x08},  // its shadow: the right strip
    {16, 12, 16, 68, 0x08, 0x08}, //   and the bottom strip
    {18, 2, 22, 77, 0x03, 0x07},  // status box, labels and values
};

uint8_t expected_attr(int row, int column, bool mono) {
  uint8_t attr = 0;
  for (const Region& r : REGIONS) {
    if (row >= r.top && row <= r.bottom && column >= r.left && column <= r.right)
      attr = mono ? r.mono : r.colour;
  }
  return attr;
}

TEST(MainScreen, EveryCellAndAttribute) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    Options options;
    options.mono = mono;
    Session m(options);
    std::vector<std::string> rows;
    std::vector<uint8_t> cells;
    m.script().call([&] {
      rows = session::rows(m);
      cells = m.cells();
    });
    m.script().key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    EXPECT_EQ(rows, MAIN_SCREEN);
    ASSERT_EQ(cells.size(), 80u * 25u * 2u);
    int wrong = 0;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const uint8_t attr = cells[(row * 80 + column) * 2 + 1];
        if (attr != expected_attr(row, column, mono) && ++wrong <= 5) {
          ADD_FAILURE() << "attribute " << int(attr) << " at " << row << "," << column;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(MainScreen, TheGuillemetsAreCodePageBytes) {
  Session m;
  uint8_t left = 0, right = 0;
  m.script().call([&] {
    left = m.char_at(1, 30);
    right = m.char_at(1, 48);
  });
  m.script().key(KEY_ESC);
  session::run(m);
  EXPECT_EQ(left, 0xAE);
  EXPECT_EQ(right, 0xAF);
}

TEST(MainScreen, StatusValuesFollowTheSettings) {
  const std::string long_name(70, 'N');
  const struct {
    const char* name;
    uint8_t byte8, byte9, program;  // bytes 8-10 of the settings file
    std::string filename;
    // The fields of the status box: channel (2 cells), program (7), thru,
    // log, file name (44).
    std::string channel, program_text, thru, log, shown_name;
  } cases[] = {
      {"channel 10, program 5, thru off, log on", 0x09, 0x2A, 5, "TODAY.LOG", "10", "5      ",
       "OFF", "ON ", "TODAY.LOG" + std::string(35, ' ')},
      {"program 128, a name cut at 44 cells", 0x89, 0x10, 128, long_name, "16", "128    ", "ON ",
       "OFF", std::string(44, 'N')},
      {"the defaults", 0x89, 0x01, 0, "UDA.LOG", "1 ", "default", "ON ", "OFF",
       "UDA.LOG" + std::string(37, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session m;
    std::vector<uint8_t> file = {100, 0, 100, 0, 0xED, 0xFF, 0xFF, 0xFF, c.byte8, c.byte9, c.program, 0};
    file.resize(172, 0);
    std::copy(c.filename.begin(), c.filename.end(), file.begin() + 12);
    m.write_file("UDA.INI", file);
    std::string channel, program, thru, log, name, after_name;
    m.script()
        .call(session::keep_text(m, 19, 21, 2, channel))
        .call(session::keep_text(m, 19, 45, 7, program))
        .call(session::keep_text(m, 19, 69, 3, thru))
        .call(session::keep_text(m, 21, 12, 3, log))
        .call(session::keep_text(m, 21, 32, 44, name))
        .call(session::keep_text(m, 21, 76, 1, after_name))
        .key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    EXPECT_EQ(channel, c.channel);
    EXPECT_EQ(program, c.program_text);
    EXPECT_EQ(thru, c.thru);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(name, c.shown_name);
    EXPECT_EQ(after_name, " ");
  }
}

}  // namespace
