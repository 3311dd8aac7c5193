// One question of an exercise and the answer rules the five exercises share:
// where a question begins, how each answer to one of its notes is judged
// (right, wrong with the retry dialog, help, repeat, escape), and where it
// ends. What differs between the exercises is an AnswerPolicy.
#pragma once

#include <cstdint>

#include "exercises/exercise.h"
#include "exercises/piano.h"

constexpr int MAX_QUESTION_NOTES = 9;  // the largest random-notes group

// The notes of one question and how far the user has come with them.
struct Question {
  int notes[MAX_QUESTION_NOTES];  // keys in the order the question lists them (0: none yet)
  int count;                      // notes in the question
  int start;                      // the first note asked (1 when the reference note is shown)
  int current;                    // the note asked; count when every note is dealt with
  bool given_up;                  // NO was answered for some note of this question
  bool right_before;              // the note before current was answered right just now
  uint16_t note_duration;         // hundredths each note sounds when the question is played
  // What the question asks, for the results file:
  ExerciseKind exercise;
  const ChordSteps* chord;  // the chord type drawn (the chord exercises)
  bool chromatic;           // random notes drawn from the chromatic scale
  int degrees[MAX_QUESTION_NOTES];  // random notes: each note's scale degree (chromatic: its key)
};

// A question with its notes not chosen yet: the next turn of the question
// cycle chooses them.
Question no_question(ExerciseKind exercise, int count, bool reference, uint16_t note_duration);
// True when every note of the question is dealt with (or none chosen yet).
inline bool question_done(const Question& q) { return q.current == q.count; }

// Which notes sound while a note is asked, and so which ones the policy's
// moments of silence switch off.
enum class Sounding : uint8_t {
  NONE,   // none: the question was played before it is asked
  ASKED,  // the asked note alone
  ALL,    // every note of the question, together
};

// How one exercise (or, for the intervals, one of its two notes) handles the
// answers to an asked note. Fields a policy leaves out are false (and
// sounding NONE).
struct AnswerPolicy {
  int16_t help_page;  // shown on HELP
  // The retry text is "Wrong note" for every note instead of naming it
  // ("Wrong first note" ...).
  bool plain_retry_text = false;
  // A REPEAT from the note entry counts a retry.
  bool repeat_is_retry = false;
  // One try for the whole question, counted at its end (right unless a note
  // was given up), instead of a try for each note asked.
  bool one_try_per_question = false;
  // What sounds while the note is asked, and the moments it is switched off:
  Sounding sounding = Sounding::NONE;
  bool off_on_answer = false;         // as soon as the note entry returns, whatever the answer
  bool off_for_retry_dialog = false;  // before the retry dialog opens
  bool off_after_retry = false;       // after YES, before the question is played again
  bool off_for_help = false;          // before the help page, even when already off
  bool off_on_escape = false;         // on ESCAPE
  // NO on a note before the last plays the question again for the next note.
  bool replay_after_give_up = false;
  // The notes are played together: notes that came in at MIDI IN while the
  // note before was answered right answer this one (else they are dropped).
  bool played_together = false;
  // What NO shows and plays, with q.current the note given up.
  void (*show_given_up)(const Question& q);
};

// The question's notes are set and none is dealt with yet; its results
// record begins.
void begin_question(Question& q);
// Asks note q.current and applies the answer rules of the policy to stats
// and q (q.current moves on after RIGHT and after NO). Returns the answer as
// the question cycle goes on with it: REPEAT when the question is to be
// played again (REPEAT, HELP, YES, and NO with replay_after_give_up). Each
// answer goes into the question's results record; ESCAPE writes it as left.
Answer answer_note(const AnswerPolicy& policy, Question& q, ExerciseStats& stats, int prompt_index);
// The end of a question: its try when it counts one, its results record
// written (right, or given up), the score line and the pause after it.
void end_question(const AnswerPolicy& policy, const Question& q, ExerciseStats& stats);

// Every note of the question on, or off, one message each in their order.
void question_notes_on(const Question& q);
void question_notes_off(const Question& q);
// Every note marked and sounded together for a second.
void sound_question_shown(const Question& q);
