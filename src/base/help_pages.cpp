// The texts and window rectangles of every help page.
#include "base/help_pages.h"

#include "platform/cp437.h"

namespace {

// Holds the help texts as constant arrays of lines, each ended by a null pointer, and ties them to
// windows in the table at the end. show_help picks a table row by page number and hands its array
// to a pick list, which finds the end by the null. Several pages may share one array: five
// exercise pages use EXERCISE and two use NO_HELP. The number of lines in an array and the height
// of its window depend on each other, so change them together.
#define TAB_LINE "       TAB - next field"
// The leading spaces make both key names end in the tenth column (seven spaces and TAB, one space
// and SHIFT+TAB), so the dashes line up.
#define SHIFT_TAB_LINE " SHIFT+TAB - previous field"
#define SPACE_LINE " Use SPACE BAR to toggle ON/OFF."
// These macros are plain string literals. If the comma beside one is left out, the compiler joins
// it to its neighbour without an error, and the page loses a line.
#define ARROWS_LINE " Use arrow keys to select option."

// The window's sides are columns 5 and 73, which leaves 67 columns, 6 to 72, for a line. The first
// two lines are centred by their own leading spaces.
const char* const ABOUT[] = {
    "                        UDA  Version 2.0",
    "              an ear-training program for musicians",
    "",
    "UDA plays intervals, chords and short melodies on your MIDI",
    "synthesizer and asks you to find their notes on a two-octave",
    "piano keyboard, with the arrow keys and ENTER or with the mouse.",
    "A MIDI keyboard at MIDI IN answers too: just play the note.",
    "",
    "  F2  Melodic Intervals    two notes one after the other",
    "  F3  Harmonic Intervals   two notes at the same time",
    "  F4  3 Notes Chords       triads in root position and inversions",
    "  F5  4 Notes Chords       seventh chords and their inversions",
    "  F6  Random Notes         groups of 4 to 9 notes, like a melody",
    "",
    "UDA counts right answers, retries and time for every exercise,",
    "shows them on the score screen (F7) and can keep a session log.",
    "Set the options with F8; F1 gives help on every screen.",
    nullptr,
};

// Names are padded on the left to 18 characters so that the dashes line up, and continued lines
// start with 21 spaces, under the text after the dash.
const char* const MAIN_SCREEN[] = {
    "UDA is an ear-training program that will help you learn identify",
    "melodic and harmonic intervals as well as 3 and 4 notes chords. To",
    "select an option from UDA main screen press the indicated function",
    "key or click the mouse at the desired option.",
    "",
    " Melodic Intervals - Two notes are played one after the other.",
    "Harmonic Intervals - Two notes are played at the same time.",
    "Three Notes Chords - Major, minor, augmented and dimished chords",
    "                     in root position and inversions.",
    " Four Notes Chords - Dominant, major, minor and diminished sevenths",
    "                     chords in root position and inversions.",
    "      Random Notes - Groups of 4-8 random notes are played.",
    "             Score - Displays the results of each test.",
    "           Options - Program configuration can be edited with this",
    "                     option. Options such as note duration, range",
    "                     and chords types can be set before running each",
    "                     test. HELP is always available by pressing F1.",
    nullptr,
};

// The same ten lines for the help of every exercise; character 13 is the note sign.
const char* const EXERCISE[] = {
    "To identify the note indicated in the lower box:",
    "",
    "KEYBOARD    Use arrow keys to move the \x0D to the note, press ENTER.",
    "   MOUSE    Click the left button at the desired piano key.",
    "    MIDI    Play the note on a MIDI keyboard connected to MIDI IN.",
    "",
    "The SPACEBAR, HELP and MAIN MENU prompts are mouse sensitive.",
    "",
    "One of the notes is given as reference (\x0D) if the \"Reference Note\"",
    "option is tagged before running this test.",
    nullptr,
};

// Six lines, counting the empty ones. With the frame's top at row 6 the bottom is 6 + 6 + 4 = 16,
// and the list gets rows 7 to 14: the six lines and two blank rows above the prompt.
const char* const NOTES_RANGE[] = {"Notes will be played using the selected range.", "",
                                   ARROWS_LINE, "", TAB_LINE, SHIFT_TAB_LINE, nullptr};
const char* const NOTES_DURATION[] = {"Specifies the time between notes in hundreths",
                                      "of seconds.", "", TAB_LINE, SHIFT_TAB_LINE, nullptr};
// The tick is not an ASCII character, so its line goes through CP437 to get the code page's byte;
// the plain lines need no conversion.
const char* const REFERENCE_NOTE[] = {CP437("If tagged (√) UDA will show you one of the"),
                                      "notes as reference.", "", SPACE_LINE, "", TAB_LINE,
                                      SHIFT_TAB_LINE, nullptr};
// Pages 5 and 15 are opened by no screen; they hold this.
const char* const NO_HELP[] = {"There is no help for this item.", "", TAB_LINE, SHIFT_TAB_LINE,
                               nullptr};
const char* const LOG_FILE[] = {CP437("If tagged (√) UDA will create a log file of"),
                                "the session.", "", SPACE_LINE, "", TAB_LINE, SHIFT_TAB_LINE,
                                nullptr};
const char* const LOG_FILENAME[] = {"Specifies the name of the log file. Log files are",
                                    "created in ASCII format.", "", TAB_LINE, SHIFT_TAB_LINE,
                                    nullptr};
const char* const MIDI_THRU[] = {CP437("If tagged (√) UDA turns MIDI THRU ON."), "", SPACE_LINE,
                                 "", TAB_LINE, SHIFT_TAB_LINE, nullptr};
const char* const MIDI_CHANNEL[] = {"Specifies the channel number used by UDA when",
                                    "communicating with your synthesizer.", "", TAB_LINE,
                                    SHIFT_TAB_LINE, nullptr};
// 0 is a valid entry meaning that no program change is sent, which is why the message for a bad
// program allows 0 to 128.
const char* const MIDI_PROGRAM[] = {"If set to a number between 1-128 UDA sends a MIDI",
                                    "program change message to your synthesizer.",
                                    "Specify 0 if you do not want UDA to send a program",
                                    "change.", "", TAB_LINE, SHIFT_TAB_LINE, nullptr};
// Nine lines, the most among the pages that start at row 6, so this window reaches down to row 19.
const char* const F10_ACCEPT[] = {"Press ENTER to accept options as displayed and",
                                  "proceed to run the selected test.",
                                  "",
                                  "To obtain information about available options",
                                  "move the cursor to the desired field and",
                                  "press F1.",
                                  "",
                                  TAB_LINE,
                                  SHIFT_TAB_LINE,
                                  nullptr};
const char* const ESC_CANCEL[] = {"Press ENTER to cancel changes.", "", TAB_LINE, SHIFT_TAB_LINE,
                                  nullptr};
const char* const HELP_ON_HELP_LINES[] = {"Move cursor to any field and press F1 for",
                                          "information on that field.", "", TAB_LINE,
                                          SHIFT_TAB_LINE, nullptr};
const char* const CHORDS[] = {"Only tagged chords will be played by UDA.", "", SPACE_LINE, "",
                              TAB_LINE, SHIFT_TAB_LINE, nullptr};
const char* const RANDOM_GROUP[] = {"The selected number of notes will be played",
                                    "like a melody.", "", ARROWS_LINE, "", TAB_LINE,
                                    SHIFT_TAB_LINE, nullptr};
// The empty string before the null counts as a seventh line and is part of the height: 6 + 7 + 4 =
// 17. Without it the bottom would be 16.
const char* const SCALE_TYPE[] = {"The selected scale will be used.", "", ARROWS_LINE, "",
                                  TAB_LINE, SHIFT_TAB_LINE, "", nullptr};
// Differs from NOTES_RANGE only in its first line; pages 2 and 23 have the same title and
// rectangle.
const char* const RANDOM_RANGE[] = {"Notes will be played between the selected range.", "",
                                    ARROWS_LINE, "", TAB_LINE, SHIFT_TAB_LINE, nullptr};

}  // namespace

// A row's position is its page number, so a row put in or taken out in the middle shifts the HELP_
// constants after it. In each row bottom is top + number of lines + 4: the list runs from top + 1
// to bottom - 2, and the prompt takes bottom - 1. EXERCISE, for example, has ten lines from top 4,
// so its bottom is 18. The shadow needs one more row and column inside the 25 by 80 screen. Rows
// left out at the end would compile as zeros, with null lines and title.
const HelpPage help_pages[HELP_PAGE_COUNT] = {
    {0, 1, 5, 22, 73, ABOUT, CP437("╡About UDA╞")},
    {0, 1, 3, 22, 76, MAIN_SCREEN, CP437("╡Main Screen Help╞")},
    {1, 6, 13, 16, 65, NOTES_RANGE, CP437("╡Notes Range╞")},
    {1, 6, 13, 15, 65, NOTES_DURATION, CP437("╡Notes Duration╞")},
    {1, 6, 13, 17, 65, REFERENCE_NOTE, CP437("╡Reference Note╞")},
    {1, 6, 13, 14, 65, NO_HELP, CP437("╡Help╞")},
    {1, 6, 13, 17, 65, LOG_FILE, CP437("╡Log File╞")},
    {1, 6, 13, 15, 66, LOG_FILENAME, CP437("╡Log Filename╞")},
    {1, 6, 13, 16, 65, MIDI_THRU, CP437("╡MIDI THRU╞")},
    {1, 6, 13, 15, 65, MIDI_CHANNEL, CP437("╡MIDI Channel╞")},
    {1, 6, 13, 17, 66, MIDI_PROGRAM, CP437("╡MIDI Program╞")},
    {1, 6, 13, 19, 65, F10_ACCEPT, CP437("╡F10 Accept╞")},
    {1, 6, 13, 14, 65, ESC_CANCEL, CP437("╡ESC Cancel╞")},
    {1, 6, 13, 15, 65, HELP_ON_HELP_LINES, CP437("╡Help on Help╞")},
    {1, 6, 13, 16, 65, CHORDS, CP437("╡Chords Help╞")},
    {1, 6, 13, 14, 65, NO_HELP, CP437("╡Help╞")},
    {0, 4, 4, 18, 75, EXERCISE, CP437("╡Melodic Intervals Help╞")},
    {0, 4, 4, 18, 75, EXERCISE, CP437("╡Harmonic Intervals Help╞")},
    {0, 4, 4, 18, 75, EXERCISE, CP437("╡Three Notes Chord Help╞")},
    {0, 4, 4, 18, 75, EXERCISE, CP437("╡Four Notes Chord Help╞")},
    {1, 6, 13, 17, 65, RANDOM_GROUP, CP437("╡Random Notes Help╞")},
    {0, 4, 4, 18, 75, EXERCISE, CP437("╡Random Notes Help╞")},
    {1, 6, 13, 17, 65, SCALE_TYPE, CP437("╡Scale Type╞")},
    {1, 6, 13, 16, 65, RANDOM_RANGE, CP437("╡Notes Range╞")},
};
