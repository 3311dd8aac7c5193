// The main options form, opened with F8 from the running program: its
// window, cancelling, accepting (the log, MIDI thru, channel and program put
// into effect at once), numbers outside the MIDI ranges refused, field help.
#include "shell/main_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/mpu.h"
#include "platform/headless/headless.h"
#include "support/shot.h"
#include "session.h"
#include "base/settings.h"
#include "tui/input.h"

namespace {

using pc::headless::Session;

// These are screen rows 14 to 22, including the main screen's frame at both edges. The values
// shown are the defaults: log off, thru on, channel 1, program 0.
const std::vector<std::string> WINDOW = {
    "│ ╒══════════════════════════════╡MAIN OPTIONS╞══════════════════════════════╕ │",
    "│ │  ( ) Create LOG file                                                     │ │",
    "│ │                                                                          │ │",
    "│ │  Filename: UDA.LOG                                                       │ │",
    "│ │                                                                          │ │",
    "│ │  (√) MIDI Thru On  MIDI Channel 1  (1-16)  Program 0   (1-128 0=default) │ │",
    "│ │                                                                          │ │",
    "│ │               ≡ F10 OK ≡      ≡ ESC CANCEL ≡      ≡ F1 HELP ≡            │ │",
    "│ ╘══════════════════════════════════════════════════════════════════════════╛ │",
};

// The settings file of a run: the defaults with the log switched on or off
// and a log name.
std::vector<uint8_t> settings_file(bool log_on, const std::string& log_name = "UDA.LOG") {
  // Byte 8 carries MIDI thru in bit 0x80. Byte 9 combines the log switch, 0x20, with the channel,
  // so 0x21 is log on and channel 1. Bytes 10 and 11 are the program, low byte first, and the log
  // name starts at byte 12.
  std::vector<uint8_t> b = {100, 0, 100, 0, 0xED, 0xFF, 0xFF, 0xFF, 0x89,
                            static_cast<uint8_t>(log_on ? 0x21 : 0x01), 0, 0};
  // The resize comes before the copy because the name is written past the twelve bytes given
  // above. The zeros it adds also end the name.
  b.resize(172, 0);
  std::copy(log_name.begin(), log_name.end(), b.begin() + 12);
  return b;
}

// Every command byte and MIDI message the interface got after start-up.
struct Midi {
  std::vector<uint8_t> commands;
  std::vector<std::vector<uint8_t>> messages;
};
// The two start values are counts to skip. start_commands counts writes to port 0x331, not
// positions in port_writes(), which also holds writes to other ports.
Midi midi_after_start(const Session& m, size_t start_commands, size_t start_messages) {
  Midi out;
  size_t seen = 0;
  for (const auto& w : m.port_writes()) {
    // The port is tested first, so seen advances for command writes and for nothing else.
    if (w.port == 0x331 && seen++ >= start_commands) out.commands.push_back(w.value);
  }
  for (size_t i = start_messages; i < m.midi().size(); ++i) {
    out.messages.emplace_back(m.midi()[i].bytes, m.midi()[i].bytes + m.midi()[i].size);
  }
  return out;
}

// Steps added to the script run later, inside session::run. The lambdas capture locals by
// reference, so these have to live until the run is over, and their values mean nothing before it.
TEST(MainOptions, WindowOverTheMainScreenAndCancel) {
  for (KeyCode cancel : {KEY_ESC, KEY_TAB}) {
    SCOPED_TRACE(cancel == KEY_ESC ? "ESC" : "ENTER on CANCEL");
    Session m;
    Shot before, window, after;
    size_t commands = 0;
    m.script().call([&] {
      before = shot(m);
      // This is a position in the list of all port writes; the loop after the run starts there and
      // picks out port 0x331.
      commands = m.port_writes().size();
    });
    m.script().key(KEY_F8).call(keep_shot(m, window));
    if (cancel == KEY_ESC) {
      m.script().text(" ").key(KEY_ESC);  // a change, then ESC
    } else {
      // Tick the box, then TAB to CANCEL (field 6) and ENTER.
      m.script().text(" ");
      // Six TABs pass the file name, thru, channel, program and OK and stop on CANCEL.
      for (int i = 0; i < 6; ++i) m.script().key(KEY_TAB);
      m.script().key(KEY_ENTER);
    }
    m.script().call(keep_shot(m, after)).key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    std::vector<std::string> rows;
    for (int r = 14; r < 23; ++r) rows.push_back(window.row(r));
    EXPECT_EQ(rows, WINDOW);
    // Closing the form has to restore the cells it covered, and the discarded tick must not show
    // anywhere.
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_FALSE(m.file_exists("UDA.LOG"));
    // No settings file was written beforehand, so the run itself creates one. It must hold the
    // defaults, with byte 9 at 0x01 although the box was ticked.
    EXPECT_EQ(m.file_bytes("UDA.INI"), settings_file(false));
    // After the start-up commands, only the reset at the end.
    std::vector<uint8_t> later;
    for (size_t i = commands; i < m.port_writes().size(); ++i) {
      if (m.port_writes()[i].port == 0x331) later.push_back(m.port_writes()[i].value);
    }
    EXPECT_EQ(later, std::vector<uint8_t>{0xFF});
  }
}

// The log starts switched on, so accepting could disturb an open file: a needless close and reopen
// would add lines to it.
TEST(MainOptions, AcceptingUntouchedChangesNothingAndSendsNothing) {
  for (KeyCode accept : {KEY_F10, KEY_ENTER}) {
    SCOPED_TRACE(accept == KEY_F10 ? "F10" : "ENTER on OK");
    Session m;
    m.write_file("UDA.INI", settings_file(true));
    size_t commands = 0, messages = 0;
    m.script().call([&] {
      commands = m.port_writes().size();
      messages = m.midi().size();
    });
    m.script().key(KEY_F8);
    if (accept == KEY_ENTER) {
      // OK is the fifth field after the log box. F10 needs no movement and accepts from where the
      // focus is.
      for (int i = 0; i < 5; ++i) m.script().key(KEY_TAB);
    }
    std::string log_before, log_after;
    // The log is read with the form already open and again right after accepting, so the
    // difference is down to the accept key alone.
    m.script()
        .call([&] { log_before = m.file_text("UDA.LOG"); })
        .key(accept)
        .call([&] { log_after = m.file_text("UDA.LOG"); })
        .key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    EXPECT_EQ(log_after, log_before);
    const Midi later = midi_after_start(m, 0, messages);
    EXPECT_TRUE(later.messages.empty());
    size_t after_start = 0;
    // Each comparison adds 0 or 1, which makes the sum the number of command writes.
    for (size_t i = commands; i < m.port_writes().size(); ++i) after_start += m.port_writes()[i].port == 0x331;
    EXPECT_EQ(after_start, 1u);  // the reset at the end
    EXPECT_EQ(m.file_bytes("UDA.INI"), settings_file(true));
  }
}

// A keyboard at MIDI IN sounds through while thru is on; unticking "MIDI
// Thru On" and accepting lets go of the note it still holds, and what it
// plays afterwards no longer passes.
TEST(MainOptions, SwitchingThruOffSilencesTheNotesThatCameThru) {
  Session m;
  m.write_file("UDA.INI", settings_file(false));
  // Replays the messages sent so far, and the last one for the note decides. The channel is masked
  // off, and a note-on with velocity 0 counts as a note-off, as MIDI defines it.
  auto held = [&m](uint8_t note) {
    bool sounding = false;
    for (const auto& msg : m.midi()) {
      if (msg.size < 3 || msg.bytes[1] != note) continue;
      const uint8_t kind = msg.bytes[0] & 0xF0;
      if (kind == 0x90 && msg.bytes[2] != 0) sounding = true;
      if (kind == 0x80 || (kind == 0x90 && msg.bytes[2] == 0)) sounding = false;
    }
    return sounding;
  };
  // Looks for a note-on on channel 1 at any point in the output, whether or not the note was
  // released later.
  auto passed = [&m](uint8_t note) {
    for (const auto& msg : m.midi())
      if (msg.size == 3 && msg.bytes[0] == 0x90 && msg.bytes[1] == note) return true;
    return false;
  };
  // The starting values are the opposite of what is expected, so a script step that never ran
  // would fail the test.
  bool held_before = false, held_after = true, later_passed = true;
  m.script()
      .midi_in({0x90, 60, 100})
      .call([&] { held_before = held(60); })
      .key(KEY_F8)
      .key(KEY_TAB)  // the file name
      .key(KEY_TAB)  // MIDI thru
      .text(" ")
      .key(KEY_F10)
      .call([&] { held_after = held(60); })
      .midi_in({0x90, 62, 100})
      .call([&] { later_passed = passed(62); })
      .key(KEY_ESC);
  EXPECT_EQ(session::run(m), 0);
  EXPECT_TRUE(held_before);
  EXPECT_FALSE(held_after);
  EXPECT_FALSE(later_passed);
  // Bit 0x80 of byte 8 is the thru switch, set in the file the session started from.
  EXPECT_EQ(m.file_bytes("UDA.INI")[8] & 0x80, 0);  // midi_thru stored off
}

// Typing "10" fills the two-character channel field and moves the focus on, so the "5" lands in
// the program field without a TAB. An extra TAB here would skip past the program.
TEST(MainOptions, ChannelTenProgramFiveAndTheLogOn) {
  Session m;
  Shot status;
  int16_t on = 0, off = 0;
  m.script()
      .key(KEY_F8)
      .text(" ")           // Create LOG file
      .key(KEY_TAB)        // file name
      .key(KEY_TAB)        // MIDI thru
      .key(KEY_TAB)        // channel "1": typing over it
      .text("10")          // the field is full: the focus moves to the program
      .text("5")
      .key(KEY_F10)
      .call(keep_shot(m, status))
      .call([&] {
        on = note_on_status;
        off = note_off_status;
      })
      .key(KEY_ESC);
  EXPECT_EQ(session::run(m), 0);
  EXPECT_EQ(trim(status.text(19, 7, 65)), "MIDI CHANNEL: 10        MIDI PROGRAM: 5            MIDI THRU: ON");
  EXPECT_EQ(trim(status.text(21, 7, 40)), "LOG: ON        FILENAME: UDA.LOG");
  // The status bytes hold the channel counted from 0: channel 10 gives 0x90 + 9 = 0x99 for note-on
  // and 0x80 + 9 = 0x89 for note-off.
  EXPECT_EQ(on, 0x99);
  EXPECT_EQ(off, 0x89);
  const auto ini = m.file_bytes("UDA.INI");
  // The size is asserted because the lines below index into the file.
  ASSERT_EQ(ini.size(), 172u);
  // 0x2A is the log switch 0x20 plus channel 10, which is stored as shown on the form and not
  // counted from 0.
  EXPECT_EQ(ini[9], 0x2A);
  EXPECT_EQ(ini[10], 5);
  EXPECT_EQ(ini[11], 0);
  // The program change on channel 10 went out at once.
  ASSERT_FALSE(m.midi().empty());
  // 0xC9 is a program change on the tenth channel. Programs are numbered from 1 on the form and
  // from 0 in MIDI, so 5 is sent as 4, while the settings file keeps 5.
  EXPECT_EQ(m.midi().back().bytes[0], 0xC9);
  EXPECT_EQ(m.midi().back().bytes[1], 4);
  // The log was opened at once under the current name.
  const std::string log = m.file_text("UDA.LOG");
  EXPECT_NE(log.find("NEW SESSION"), std::string::npos);
  EXPECT_NE(log.find("END OF SESSION"), std::string::npos);
}

// Program 0 means "leave the instrument alone", so no message may go out. The others are sent one
// lower: 1 as 0x00 and 128 as 0x7F, the highest MIDI data value.
TEST(MainOptions, ProgramZeroSendsNothingAndProgramOneSendsTheChange) {
  const struct {
    const char* typed;
    // The shown text is padded to seven characters, the width of "default", so leftovers of a
    // longer text would be noticed.
    const char* shown;
    std::vector<std::vector<uint8_t>> sent;
  } cases[] = {
      {"0", "default", {}},
      {"1", "1      ", {{0xC0, 0x00}}},
      {"128", "128    ", {{0xC0, 0x7F}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Session m;
    size_t messages = 0;
    Shot shown;
    m.script().call([&] { messages = m.midi().size(); }).key(KEY_F8);
    // Four TABs lead from the log box to the program field.
    for (int i = 0; i < 4; ++i) m.script().key(KEY_TAB);
    m.script()
        .key(KEY_DEL)
        .key(KEY_DEL)
        .key(KEY_DEL)
        .text(c.typed)
        .key(KEY_F10)
        .call(keep_shot(m, shown))
        .key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    EXPECT_EQ(shown.text(19, 45, 7), c.shown);
    // The command count can be 0 because just the messages are compared.
    EXPECT_EQ(midi_after_start(m, 0, messages).messages, c.sent);
  }
}

// Each bad number is tried with TAB and with F10, since leaving the field and accepting the form
// must both refuse it. The limits are probed from just outside: 0 and 17 for the channel, 129 for
// the program.
TEST(MainOptions, NumbersOutsideTheMidiRangesAreRefused) {
  const struct {
    const char* name;
    int tabs;            // to the field
    const char* typed;   // over what it holds
    const char* message;
    int column;          // where the field's input starts
  } cases[] = {
      {"channel 0", 3, "0", "MIDI Channel must be from 1 to 16", 36},
      {"channel 17", 3, "17", "MIDI Channel must be from 1 to 16", 36},
      {"channel 99", 3, "99", "MIDI Channel must be from 1 to 16", 36},
      {"an empty channel", 3, "", "MIDI Channel must be from 1 to 16", 36},
      {"program 129", 4, "129", "MIDI Program must be from 0 to 128", 55},
      {"program 999", 4, "999", "MIDI Program must be from 0 to 128", 55},
  };
  for (const auto& c : cases) {
    for (KeyCode leave : {KEY_TAB, KEY_F10}) {
      SCOPED_TRACE(std::string(c.name) + (leave == KEY_TAB ? ", TAB" : ", F10"));
      Session m;
      size_t messages = 0, commands = 0;
      std::string message;
      int focus_row = 0, focus_column = 0;
      m.script().call([&] {
        messages = m.midi().size();
        commands = m.port_writes().size();
      });
      m.script().key(KEY_F8);
      for (int i = 0; i < c.tabs; ++i) m.script().key(KEY_TAB);
      // Three DELs empty either field, the program being the wider one with three characters.
      m.script().key(KEY_DEL).key(KEY_DEL).key(KEY_DEL).text(c.typed);
      // A full field has moved on by itself: come back with SHIFT+TAB.
      if (std::string(c.typed).size() == (c.tabs == 3 ? 2u : 3u)) m.script().key(KEY_SHIFT_TAB);
      m.script()
          .key(leave)
          .call([&] { message = trim(shot(m).text(8, 20, 40)); })
          .key(KEY_ENTER)  // the message goes
          .call([&] {
            focus_row = shot(m).cursor_row;
            focus_column = shot(m).cursor_column;
          })
          .key(KEY_ESC)    // the form is cancelled
          .key(KEY_ESC);   // the program ends
      EXPECT_EQ(session::run(m), 0);
      EXPECT_EQ(message, c.message);
      // Row 19 is the sixth row of the window that starts at row 14, the one holding both numbers.
      // Once the message is closed the focus must be back in the refused field.
      EXPECT_EQ(focus_row, 19);
      // The cursor may stand after the typed digits, so the start of the input is a lower bound.
      EXPECT_GE(focus_column, c.column);
      EXPECT_EQ(m.midi().size(), messages);
      size_t later = 0;
      for (size_t i = commands; i < m.port_writes().size(); ++i) later += m.port_writes()[i].port == 0x331;
      // The single command is the reset at the end of the program.
      EXPECT_EQ(later, 1u);
      EXPECT_EQ(m.file_bytes("UDA.INI"), settings_file(false));
    }
  }
}

// Renaming and switching are tested together because the outcome depends on both. With a log
// already open, a new name is stored but the session stays in the old file; with the log off,
// ticking the box opens the new name at once. If that fails, the switch goes back to off but the
// name is kept.
TEST(MainOptions, TheLogAndItsName) {
  struct Case {
    const char* name;
    bool log_on;                 // before the form
    std::vector<KeyCode> keys;   // in the form, then F10
    const char* message;         // shown after F10, or ""
    // Names are typed in lower case and expected here in upper case.
    std::string status;          // row 21 from column 7 afterwards
    std::vector<std::string> sessions_in;  // files that got a session line
    std::vector<std::string> untouched;    // files that did not
  };
  // The name field is field 1: TAB from the box, clear it, type the new name.
  auto rename = [](bool tick, const char* to) {
    std::vector<KeyCode> k;
    if (tick) k.push_back(KEY_SPACE);
    k.push_back(KEY_TAB);
    // END puts the cursor behind the last character, so the ten BACKSPACEs can remove the seven of
    // "UDA.LOG".
    k.push_back(KEY_END);
    for (int i = 0; i < 10; ++i) k.push_back(KEY_BACKSPACE);
    for (uint16_t code : session::keys_of(to)) k.push_back(code);
    return k;
  };
  const Case cases[] = {
      {"log on, renamed: message 1004, the open file keeps the session", true,
       rename(false, "new.log"),
       "Log filename has been edited.",
       "LOG: ON        FILENAME: NEW.LOG",
       {"UDA.LOG"},
       {"NEW.LOG"}},
      {"log off, ticked and renamed: the new name is opened", false, rename(true, "new.log"), "",
       "LOG: ON        FILENAME: NEW.LOG",
       {"NEW.LOG"},
       {"UDA.LOG"}},
      {"log on, unticked: the session ends and the file is closed", true, {KEY_SPACE}, "",
       "LOG: OFF       FILENAME: UDA.LOG",
       {"UDA.LOG"},
       {}},
      {"log off, ticked with a name in no directory: message 1001, the log stays off", false,
       rename(true, "nodir\\x.log"), "Unable to open LOG file",
       "LOG: OFF       FILENAME: NODIR\\X.LOG",
       {},
       {"UDA.LOG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session m;
    m.write_file("UDA.INI", settings_file(c.log_on));
    // The file exists before the run, so the checks below can tell appending from overwriting.
    m.write_file("UDA.LOG", std::string("earlier\r\n"));
    std::string message;
    Shot status;
    m.script().key(KEY_F8);
    m.script().type_ahead(c.keys);
    m.script().key(KEY_F10);
    // A message box takes an ENTER of its own. Sent without a box, that key would reach the main
    // screen instead.
    if (*c.message != 0) {
      m.script().call([&] {
        // Two rows are joined because the text is looked for on either of them.
        const Shot box = shot(m);
        message = trim(box.text(7, 20, 40)) + trim(box.text(8, 20, 40));
      }).key(KEY_ENTER);
    }
    m.script().call(keep_shot(m, status)).key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    if (*c.message != 0) {
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    EXPECT_EQ(trim(status.text(21, 7, 45)), c.status);
    for (const std::string& f : c.sessions_in) {
      const std::string text = m.file_text(f);
      EXPECT_NE(text.find("NEW SESSION"), std::string::npos) << f;
      // A closed log ends with 0x1A, the DOS end-of-file character.
      EXPECT_EQ(text.back(), '\x1A') << f;
    }
    for (const std::string& f : c.untouched) {
      // UDA.LOG was created above, so "untouched" means unchanged contents for it. Another name
      // must not exist at all.
      if (f == "UDA.LOG") {
        EXPECT_EQ(m.file_text(f), "earlier\r\n");
      } else {
        EXPECT_FALSE(m.file_exists(f)) << f;
      }
    }
    if (!c.sessions_in.empty() && c.sessions_in[0] == "UDA.LOG") {
      EXPECT_EQ(m.file_text("UDA.LOG").substr(0, 9), "earlier\r\n");  // nothing earlier is lost
    }
  }
}

// Help depends on the field that has the focus. Clicking HELP leaves the file name as the subject,
// while moving to HELP and pressing ENTER asks about help itself. SHIFT+TAB from the log box wraps
// round to HELP, the last button, so three of them reach OK.
TEST(MainOptions, FieldHelpAndTheButtons) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    // Row 21, column 58 falls inside the HELP button, which covers columns 54 to 64 of that row.
    int click_row, click_column;  // -1: no click
    const char* title;
  };
  const Case cases[] = {
      {"F1 on the log box", {KEY_F1}, -1, -1, "╡Log File╞"},
      {"F1 on the channel", {KEY_TAB, KEY_TAB, KEY_TAB, KEY_F1}, -1, -1, "╡MIDI Channel╞"},
      {"a click on HELP from the file name", {KEY_TAB}, 21, 58, "╡Log Filename╞"},
      {"ENTER on HELP", {KEY_SHIFT_TAB, KEY_ENTER}, -1, -1, "╡Help on Help╞"},
      {"F1 on OK", {KEY_SHIFT_TAB, KEY_SHIFT_TAB, KEY_SHIFT_TAB, KEY_F1}, -1, -1, "╡F10 Accept╞"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session m;
    std::string row;
    m.script().key(KEY_F8).type_ahead(c.keys);
    if (c.click_row >= 0) m.script().click(c.click_row, c.click_column);
    // Row 6 is the top border of the help window, where the title stands. The help, the form and
    // the program each take one ESC.
    m.script()
        .call([&] { row = shot(m).row(6); })
        .key(KEY_ESC)   // the help
        .key(KEY_ESC)   // the form
        .key(KEY_ESC);  // the program
    EXPECT_EQ(session::run(m), 0);
    EXPECT_NE(row.find(c.title), std::string::npos) << row;
  }
}

// The box is ticked first so that accepting leaves traces: a log file on disk and bit 0x20 in byte
// 9. F10 on CANCEL follows the button, not its usual meaning, and must leave 0x01 there and no
// log.
TEST(MainOptions, F10AcceptsOnHelpAndCancelsOnCancel) {
  const struct {
    const char* name;
    int back;  // SHIFT+TABs from the log box: 1 HELP, 2 CANCEL
    bool accepted;
  } cases[] = {{"on HELP", 1, true}, {"on CANCEL", 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session m;
    m.script().key(KEY_F8).text(" ");
    for (int i = 0; i < c.back; ++i) m.script().key(KEY_SHIFT_TAB);
    m.script().key(KEY_F10).key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    EXPECT_EQ(m.file_exists("UDA.LOG"), c.accepted);
    EXPECT_EQ(m.file_bytes("UDA.INI")[9], c.accepted ? 0x21 : 0x01);
  }
}

}  // namespace
