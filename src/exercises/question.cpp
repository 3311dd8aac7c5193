// The answer rules shared by the exercises, and the start and end of a
// question.
#include "exercises/question.h"

#include "base/help.h"
#include "exercises/question_record.h"
#include "platform/host.h"
#include "tui/dos.h"

namespace {

constexpr uint16_t SHOWN_FOR = 100;  // hundredths a question sounds when shown whole

constexpr const char* WRONG_NOTE = "Wrong note\nRetry?";
// Indexed by q.current, so a policy for questions of more than four notes must set
// plain_retry_text, as random notes with up to nine do.
constexpr const char* WRONG_NOTE_BY_INDEX[4] = {
    "Wrong first note\nRetry?",
    "Wrong second note\nRetry?",
    "Wrong third note\nRetry?",
    "Wrong fourth note\nRetry?",
};

// Switches off what the policy has sounding while the note is asked.
void silence(const AnswerPolicy& policy, const Question& q) {
  // ASKED looks up the note through q.current, so this must run before q.current moves on.
  switch (policy.sounding) {
    case Sounding::NONE: break;
    case Sounding::ASKED: note_off(q.notes[q.current]); break;
    case Sounding::ALL: question_notes_off(q); break;
  }
}

// NO in the retry dialog: the note is given up and shown, and the question
// goes on with the next note.
Answer give_up(const AnswerPolicy& policy, Question& q, ExerciseStats& stats) {
  q.given_up = true;
  if (!policy.one_try_per_question) ++stats.tries;
  // Shown before q.current advances, because the callback reads it as the note given up. With four
  // notes, giving up index 2 makes current 3 and can ask for a replay; giving up index 3 makes
  // current 4, which equals count, and returns WRONG with the question done.
  policy.show_given_up(q);
  const bool last = q.current == q.count - 1;
  ++q.current;
  return policy.replay_after_give_up && !last ? Answer::REPEAT : Answer::WRONG;
}

}  // namespace

Question no_question(ExerciseKind exercise, int count, bool reference, uint16_t note_duration) {
  Question q{};
  q.exercise = exercise;
  q.count = count;
  q.start = reference ? 1 : 0;
  // current equal to count makes question_done true, so the first turn of the cycle draws notes.
  // Until then all the notes are 0, which unmark_key ignores.
  q.current = count;
  q.note_duration = note_duration;
  return q;
}

void begin_question(Question& q) {
  q.current = q.start;
  q.given_up = false;
  q.right_before = false;
  // Copies the notes into the record, so they must be chosen before this call.
  record_begin(q);
}

Answer answer_note(const AnswerPolicy& policy, Question& q, ExerciseStats& stats,
                   int prompt_index) {
  const int key = q.notes[q.current];
  const bool keep_played = policy.played_together && q.right_before;
  const uint64_t asked_at = pc::clock_ms();
  // Entry starts from the note before, or from no key for the first. When the reference note is
  // shown, asking starts at index 1 and so from the reference.
  Answer answer = ask_note(key, q.current > 0 ? q.notes[q.current - 1] : 0, prompt_index, keep_played);
  q.right_before = answer == Answer::RIGHT;
  if (answer == Answer::RIGHT || answer == Answer::WRONG) {
    record_answer(last_chosen_key(), answer == Answer::RIGHT, pc::clock_ms() - asked_at, q.current);
  }
  // Comes before the switch, while q.current still names the note that was asked.
  if (policy.off_on_answer) silence(policy, q);
  switch (answer) {
    case Answer::RIGHT:
      if (!policy.one_try_per_question) {
        ++stats.tries;
        ++stats.right;
      }
      mark_key(key);
      ++q.current;
      break;
    case Answer::WRONG:
      if (policy.off_for_retry_dialog) silence(policy, q);
      // YES leaves q.current alone, so the same note is asked again; it adds a retry but no try.
      // The try is counted once the note is answered right or given up.
      if (ask_retry(policy.plain_retry_text ? WRONG_NOTE : WRONG_NOTE_BY_INDEX[q.current])) {
        ++stats.retries;
        record_retry();
        if (policy.off_after_retry) silence(policy, q);
        answer = Answer::REPEAT;
      } else {
        answer = give_up(policy, q, stats);
      }
      break;
    case Answer::HELP:
      if (policy.off_for_help) silence(policy, q);
      record_help();
      show_help(policy.help_page);
      answer = Answer::REPEAT;
      break;
    case Answer::REPEAT:
      if (policy.repeat_is_retry) ++stats.retries;
      record_repeat();
      break;
    case Answer::ESCAPE:
      if (policy.off_on_escape) silence(policy, q);
      // q.current stays short of count, so the question is not done and the cycle does not go on
      // to end_question.
      record_end(QuestionResult::LEFT);
      break;
    case Answer::NONE: break;
  }
  return answer;
}

void end_question(const AnswerPolicy& policy, const Question& q, ExerciseStats& stats) {
  if (policy.one_try_per_question) {
    ++stats.tries;
    // A note that was wrong, retried and then found still leaves the question right; only NO costs
    // the point.
    if (!q.given_up) ++stats.right;
  }
  record_end(q.given_up ? QuestionResult::GAVE_UP : QuestionResult::RIGHT);
  show_score_line(stats);
  delay_hundredths(QUESTION_PAUSE);
}

void question_notes_on(const Question& q) {
  for (int i = 0; i < q.count; ++i) note_on(q.notes[i]);
}

void question_notes_off(const Question& q) {
  for (int i = 0; i < q.count; ++i) note_off(q.notes[i]);
}

void sound_question_shown(const Question& q) {
  question_notes_on(q);
  // The signs are left on the keyboard after the sound stops.
  for (int i = 0; i < q.count; ++i) mark_key(q.notes[i]);
  delay_hundredths(SHOWN_FOR);
  question_notes_off(q);
}
