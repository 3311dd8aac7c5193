// One question of an exercise as the results file keeps it, one JSON object
// a line (JSON Lines), and where that file lives.
//
//   {"v":1,"time":"2026-12-24T14:03:07+01:00","session":"2026-12-24T14:01:55+01:00#4242",
//    "exercise":"melodic","item":"P5 up","interval":7,"notes":[60,67],
//    "answers":[{"note":62,"right":false,"ms":2140,"position":1}, ...],
//    "retries":1,"repeats":0,"help":false,"result":"right","first_try":false,"seed":1234567}
//
// A note group also has "degrees" after "scale"; a question drawn in focus
// mode ends with "focus":true.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int RESULTS_VERSION = 1;

// How a question ended: answered right, given up (NO to the retry question,
// then the demonstration), or left with ESC while it was asked.
enum class QuestionResult : uint8_t { RIGHT, GAVE_UP, LEFT };

// What the item's machine fields are: an interval, a chord, a note group.
enum class ItemKind : uint8_t { INTERVAL, CHORD, GROUP };

// One note the user chose: right or not, the milliseconds since the question
// (or its repeat) had sounded, and which note of the question it answered
// (0 the first).
struct ResultAnswer {
  int note = 0;
  bool right = false;
  uint32_t ms = 0;
  int position = 0;
};

struct ResultRecord {
  std::string time;      // local time with offset, ISO 8601
  std::string session;   // the program's start time, '#', its process id
  std::string exercise;  // melodic, harmonic, triad, seventh, random
  std::string item;      // e.g. "P5 up", "major, root position", "6 notes, diatonic"
  ItemKind kind = ItemKind::INTERVAL;
  int interval = 0;    // INTERVAL: signed semitones, second note less first
  std::string chord;   // CHORD: the kind ("major", "dominant seventh")
  int inversion = 0;   // CHORD: 0 root position .. 3
  int size = 0;        // GROUP: notes in the group
  std::string scale;   // GROUP: "diatonic" or "chromatic"
  // GROUP: what each note was drawn as: a degree of the scale over the
  // tonic (0 the tonic .. 14) or, chromatic, its key (1..25). Absent from
  // older lines.
  std::vector<int> degrees;
  std::vector<int> notes;  // MIDI notes of the question, in the order played
  std::vector<ResultAnswer> answers;
  int retries = 0;
  int repeats = 0;   // SPACE pressed
  bool help = false; // F1 used
  QuestionResult result = QuestionResult::RIGHT;
  bool first_try = false;  // right with no wrong answer
  uint32_t seed = 0;       // the generator's seed for the run
  bool focus = false;      // drawn by the learner's mistakes (uda --focus); written only when true
};

// "right", "gave_up", "left".
const char* question_result_name(QuestionResult result);

// The record as one line of JSON, ended by '\n'.
std::string result_line(const ResultRecord& record);
// Reads one line (without its '\n'); false when it is not a version-1
// record with every field of the right type.
bool parse_result_line(std::string_view line, ResultRecord& record);

// The results file: UDA_RESULTS when set ("" for "none": no file), else
// $XDG_STATE_HOME/uda/results.jsonl, else ~/.local/state/uda/results.jsonl.
std::string results_file_path();
