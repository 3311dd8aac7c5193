// The main screen as the user sees it: every cell of the colour screen, the
// attributes of its regions in colour and monochrome, and the status values.
#include "shell/main_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "session.h"
#include "tui/input.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;

// Each string is one row, top to bottom, and holds 80 characters, though more bytes because the
// frames and guillemets are multi-byte UTF-8. It is compared as a whole with the rows read from
// the screen, so a moved item means editing its row without changing the width.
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
  // Rows and columns count from 0 and all four bounds are inclusive, so {0, 0, 24, 79} covers the
  // full 25 by 80 screen.
  int top, left, bottom, right;
  // Text-mode attribute bytes: background in the high four bits, foreground in the low four. 0x70
  // in monochrome is therefore reverse video.
  uint8_t colour, mono;
};
// The order matters: the full-screen entry must stay first, or it would hide the boxes. The shadow
// starts one row below the menu box and two columns in from its left edge, so cell (5, 69) and
// cells (16, 10) and (16, 11) keep the background attribute.
const Region REGIONS[] = {
    {0, 0, 24, 79, 0x17, 0x70},   // background, outer frame, title
    {5, 10, 15, 68, 0x30, 0x07},  // menu box and its items
    {6, 69, 16, 69, 0x08, 0x08},  // its shadow: the right strip
    {16, 12, 16, 68, 0x08, 0x08}, //   and the bottom strip
    {18, 2, 22, 77, 0x03, 0x07},  // status box, labels and values
};

// Scans the whole table without stopping at a match, so the last region holding the cell wins. For
// (10, 45) in colour the background sets 0x17 and the menu box then replaces it with 0x30. The
// starting 0 is never returned for a cell on the screen, since the first region covers them all.
uint8_t expected_attr(int row, int column, bool mono) {
  uint8_t attr = 0;
  for (const Region& r : REGIONS) {
    if (row >= r.top && row <= r.bottom && column >= r.left && column <= r.right)
      attr = mono ? r.mono : r.colour;
  }
  return attr;
}

TEST(MainScreen, EveryCellAndAttribute) {
  // The characters must be the same on both displays; just the attributes differ, chosen by the
  // flag handed to expected_attr.
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    Options options;
    options.mono = mono;
    Session m(options);
    Shot main;
    // The picture has to be taken before ESC, which ends the program. It is stored in main and
    // examined once the run is over.
    m.script().call(keep_shot(m, main)).key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    // A fatal check, because the loops below read 80 columns from each row.
    ASSERT_EQ(main.columns, 80);
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) rows.push_back(main.row(row));
    EXPECT_EQ(rows, MAIN_SCREEN);
    int wrong = 0;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const uint8_t attr = main.attr(row, column);
        // The counter goes up only on a mismatch, since && skips its right side otherwise. The
        // first five bad cells are reported one by one, and the check after the loops still fails
        // with the full count.
        if (attr != expected_attr(row, column, mono) && ++wrong <= 5) {
          ADD_FAILURE() << "attribute " << int(attr) << " at " << row << "," << column;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// MAIN_SCREEN compares the title as UTF-8; this looks at the stored bytes, which are « and » in
// code page 437. In row 1 they stand at columns 30 and 48.
TEST(MainScreen, TheGuillemetsAreCodePageBytes) {
  Session m;
  Shot main;
  m.script().call(keep_shot(m, main)).key(KEY_ESC);
  session::run(m);
  EXPECT_EQ(main.ch(1, 30), 0xAE);
  EXPECT_EQ(main.ch(1, 48), 0xAF);
}

TEST(MainScreen, StatusValuesFollowTheSettings) {
  const std::string long_name(70, 'N');
  const struct {
    const char* name;
    // Thru is ON with 0x89 in byte 8 and OFF with 0x09. Byte 9 gives channel 10 with the log on
    // for 0x2A, channel 16 for 0x10 and channel 1 for 0x01. Program 0 shows as "default".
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
    // The record must reach its full size before the name is copied in, as std::copy does not grow
    // the vector. The 70-letter name fills bytes 12 to 81, and zeros follow it.
    file.resize(172, 0);
    std::copy(c.filename.begin(), c.filename.end(), file.begin() + 12);
    // Written before the run, because the settings are read as the program starts.
    m.write_file("UDA.INI", file);
    Shot main;
    m.script().call(keep_shot(m, main)).key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    // The expected fields include their trailing blanks, so "1 " also proves that the second cell
    // of the channel is blank.
    EXPECT_EQ(main.text(19, 21, 2), c.channel);
    EXPECT_EQ(main.text(19, 45, 7), c.program_text);
    EXPECT_EQ(main.text(19, 69, 3), c.thru);
    EXPECT_EQ(main.text(21, 12, 3), c.log);
    EXPECT_EQ(main.text(21, 32, 44), c.shown_name);
    // The name field covers columns 32 to 75. Column 76 is the last cell inside the frame and must
    // stay blank even when the 70-letter name is cut.
    EXPECT_EQ(main.text(21, 76, 1), " ");
  }
}

}  // namespace
