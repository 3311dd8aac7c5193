// Every question of a scripted run of each exercise as a line of the results
// file: its notes as the MIDI capture played them, the keys the user chose,
// and the result of a question answered right, right after a retry, given
// up, and left with ESC.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "exercises/exercise.h"
#include "log/results_reader.h"
#include "session.h"

namespace {

using namespace session;

struct ExerciseCase {
  const char* name;  // as the results file names the exercise
  void (*run)();
  Kind kind;
  int notes;  // notes asked in each question
  void (*set)();
};

const ExerciseCase CASES[] = {
    {"melodic", run_melodic_intervals, Kind::MELODIC, 2,
     [] { settings_set(SettingsField::melodic_reference, 0); }},
    {"harmonic", run_harmonic_intervals, Kind::HARMONIC, 2,
     [] { settings_set(SettingsField::harmonic_reference, 0); }},
    {"triad", run_three_note_chords, Kind::CHORD, 3,
     [] { settings_set(SettingsField::three_note_reference, 0); }},
    {"seventh", run_four_note_chords, Kind::CHORD, 4,
     [] { settings_set(SettingsField::four_note_reference, 0); }},
    {"random", run_random_notes, Kind::RANDOM, 4, [] {
       settings_set(SettingsField::random_reference, 0);
       settings_set(SettingsField::random_group, 0);
     }},
};

std::vector<ResultRecord> records_in(const std::string& path) {
  ResultsReader reader;
  std::string error;
  std::vector<ResultRecord> out;
  EXPECT_EQ(reader.open(path, error), ResultsReader::Opened::OK) << error;
  ResultRecord r;
  while (reader.next(r)) out.push_back(r);
  EXPECT_EQ(reader.skipped(), 0u);
  return out;
}

bool is_answer(Act a) { return a == Act::RIGHT_KEYS || a == Act::WRONG_KEYS; }

class ResultsOfARun : public ::testing::TestWithParam<ExerciseCase> {};

TEST_P(ResultsOfARun, OneLinePerQuestionWithItsNotesAnswersAndResult) {
  const ExerciseCase& c = GetParam();
  Session m;
  setenv("UDA_RESULTS", m.path("results.jsonl").c_str(), 1);
  User user(m, c.kind, c.kind == Kind::CHORD || c.kind == Kind::RANDOM ? c.notes : 0);
  const int n = c.notes;
  // 1: repeated, help looked at, then right at once.
  user.then({Act::SPACE, Act::HELP, Act::CLOSE_HELP});
  for (int i = 0; i < n; ++i) user.then(Act::RIGHT_KEYS);
  // 2: the first note wrong, YES, then right.
  user.then({Act::WRONG_KEYS, Act::YES});
  for (int i = 0; i < n; ++i) user.then(Act::RIGHT_KEYS);
  // 3: the first note wrong and given up, the others right.
  user.then({Act::WRONG_KEYS, Act::NO});
  for (int i = 1; i < n; ++i) user.then(Act::RIGHT_KEYS);
  // 4: left with ESC.
  user.then({Act::ESC, Act::ANY_KEY});
  run(m, user, c.set, c.run);

  const std::vector<ResultRecord> records = records_in(m.path("results.jsonl"));
  ASSERT_EQ(records.size(), 4u);
  const QuestionResult results[4] = {QuestionResult::RIGHT, QuestionResult::RIGHT,
                                     QuestionResult::GAVE_UP, QuestionResult::LEFT};
  const size_t answers_in[4] = {static_cast<size_t>(n), static_cast<size_t>(n + 1),
                                static_cast<size_t>(n), 0};
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    EXPECT_EQ(records[q].exercise, c.name);
    EXPECT_EQ(records[q].result, results[q]);
    EXPECT_EQ(records[q].answers.size(), answers_in[q]);
    EXPECT_EQ(records[q].seed, exercise_seed());
    EXPECT_EQ(records[q].notes.size(), static_cast<size_t>(n));
  }
  EXPECT_TRUE(records[0].first_try);
  EXPECT_TRUE(records[0].help);
  EXPECT_EQ(records[0].repeats, 1);
  EXPECT_FALSE(records[1].first_try);
  EXPECT_EQ(records[1].retries, 1);
  EXPECT_FALSE(records[2].first_try);

  // The answers are the keys the user chose, in order, each with the note
  // of the question it answered.
  std::vector<const Turn*> answered;
  for (const Turn& t : user.turns()) {
    if (is_answer(t.act)) answered.push_back(&t);
  }
  size_t k = 0;
  for (const ResultRecord& r : records) {
    for (const ResultAnswer& a : r.answers) {
      ASSERT_LT(k, answered.size());
      const Turn& t = *answered[k++];
      const int chosen = t.act == Act::RIGHT_KEYS ? t.correct : (t.correct >= HIGHEST_KEY ? t.correct - 1 : t.correct + 1);
      EXPECT_EQ(a.note, chosen + KEY_NOTE_OFFSET);
      EXPECT_EQ(a.right, t.act == Act::RIGHT_KEYS);
      EXPECT_EQ(r.notes[static_cast<size_t>(a.position)], t.correct + KEY_NOTE_OFFSET);
      EXPECT_GT(a.ms, 0u);
    }
  }
  EXPECT_EQ(k, answered.size());

  // The notes are those the MIDI capture played for the question, in order.
  k = 0;
  for (size_t q = 0; q < 3; ++q) {
    std::vector<int> played;
    if (c.kind == Kind::CHORD || c.kind == Kind::RANDOM) {
      played = answered[k]->question;
    } else {
      // The last answer is to the second note: the cursor starts on the first.
      const Turn& second = *answered[k + records[q].answers.size() - 1];
      played = {second.start, second.correct};
      if (c.kind == Kind::HARMONIC && played[0] == 0) played[0] = answered[k]->correct;
    }
    for (int& key : played) key += KEY_NOTE_OFFSET;
    EXPECT_EQ(records[q].notes, played) << "question " << q;
    k += records[q].answers.size();
  }
  // An interval's item names its size; a chord's its kind and inversion.
  if (c.kind == Kind::MELODIC || c.kind == Kind::HARMONIC) {
    EXPECT_EQ(records[0].interval, records[0].notes[1] - records[0].notes[0]);
  } else if (c.kind == Kind::CHORD) {
    EXPECT_EQ(records[0].kind, ItemKind::CHORD);
    EXPECT_NE(records[0].item.find(records[0].chord + ", "), std::string::npos);
  } else {
    EXPECT_EQ(records[0].item, "4 notes, diatonic");
  }
}

INSTANTIATE_TEST_SUITE_P(Exercises, ResultsOfARun, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A results file that cannot be written: one message at the first question
// that ends, and the run goes on with the same score.
TEST(ResultsOfARun, AnUnwritableFileIsToldOnceAndTheRunGoesOn) {
  Session m;
  setenv("UDA_RESULTS", m.dir().c_str(), 1);  // a directory
  User user(m, Kind::MELODIC);
  user.then({Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::MESSAGE, Act::RIGHT_KEYS, Act::RIGHT_KEYS,
             Act::RIGHT_KEYS, Act::ESC, Act::ANY_KEY});
  run(m, user, [] { settings_set(SettingsField::melodic_reference, 0); }, run_melodic_intervals);
  const Turn& message = user.turns()[2];
  EXPECT_NE(message.screen.find("Error writing RESULTS file"), std::string::npos) << message.screen;
  EXPECT_EQ(user.turns()[6].score.substr(0, 15), "4 of 4 (100.00%");
}

// Each triad and seventh type drawn is named by its kind and inversion, as
// its steps say.
TEST(ResultsOfARun, EveryChordTypeIsNamedByKindAndInversion) {
  struct Named {
    std::array<int, 3> steps;
    const char* item;
  };
  const Named named[] = {
      {{4, 3, 0}, "major, root position"},       {{3, 5, 0}, "major, 1st inversion"},
      {{5, 4, 0}, "major, 2nd inversion"},       {{3, 4, 0}, "minor, root position"},
      {{4, 5, 0}, "minor, 1st inversion"},       {{5, 3, 0}, "minor, 2nd inversion"},
      {{3, 3, 0}, "diminished, root position"},  {{4, 4, 0}, "augmented, root position"},
      {{4, 3, 3}, "dominant seventh, root position"}, {{3, 3, 2}, "dominant seventh, 1st inversion"},
      {{3, 2, 4}, "dominant seventh, 2nd inversion"}, {{2, 4, 3}, "dominant seventh, 3rd inversion"},
      {{4, 3, 4}, "major seventh, root position"},    {{3, 4, 1}, "major seventh, 1st inversion"},
      {{4, 1, 4}, "major seventh, 2nd inversion"},    {{1, 4, 3}, "major seventh, 3rd inversion"},
      {{3, 4, 3}, "minor seventh, root position"},    {{4, 3, 2}, "minor seventh, 1st inversion"},
      {{3, 2, 3}, "minor seventh, 2nd inversion"},    {{2, 3, 4}, "minor seventh, 3rd inversion"},
      {{3, 3, 4}, "half-diminished seventh, root position"},
      {{3, 4, 2}, "half-diminished seventh, 1st inversion"},
      {{4, 2, 3}, "half-diminished seventh, 2nd inversion"},
      {{2, 3, 3}, "half-diminished seventh, 3rd inversion"},
      {{3, 3, 3}, "diminished seventh, root position"},
  };
  for (const bool sevenths : {false, true}) {
    // Every type tagged, and questions left at once until each type has come.
    Session m;
    setenv("UDA_RESULTS", m.path("results.jsonl").c_str(), 1);
    const int notes = sevenths ? 4 : 3;
    User user(m, Kind::CHORD, notes);
    for (int i = 0; i < 120; ++i) user.then({Act::RIGHT_KEYS, Act::ESC, Act::ANY_KEY});
    user.start();
    m.run([&] {
      for (int i = 0; i < 120; ++i) {
        prepare();
        exercise_fix_seed(static_cast<uint32_t>(i) * 2654435761u);
        for (SettingsField f : {SettingsField::major_root, SettingsField::major_first_inversion,
                                SettingsField::major_second_inversion, SettingsField::minor_root,
                                SettingsField::minor_first_inversion, SettingsField::minor_second_inversion,
                                SettingsField::diminished_triad, SettingsField::augmented_triad,
                                SettingsField::diminished_seventh}) {
          settings_set(f, 1);
        }
        for (SettingsField f : {SettingsField::dominant_seventh, SettingsField::major_seventh,
                                SettingsField::minor_seventh, SettingsField::half_diminished_seventh}) {
          settings_set(f, 15);
        }
        settings_set(sevenths ? SettingsField::four_note_reference : SettingsField::three_note_reference, 0);
        sevenths ? run_four_note_chords() : run_three_note_chords();
      }
    });
    std::set<std::string> seen;
    for (const ResultRecord& r : records_in(m.path("results.jsonl"))) {
      std::array<int, 3> steps{r.notes[1] - r.notes[0], r.notes[2] - r.notes[1],
                               notes == 4 ? r.notes[3] - r.notes[2] : 0};
      const auto it = std::find_if(std::begin(named), std::end(named),
                                   [&](const Named& x) { return x.steps == steps; });
      ASSERT_NE(it, std::end(named));
      EXPECT_EQ(r.item, it->item);
      seen.insert(r.item);
    }
    EXPECT_EQ(seen.size(), sevenths ? 17u : 8u);
  }
}

}  // namespace
