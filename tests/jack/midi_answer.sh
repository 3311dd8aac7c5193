# The real binary on a JACK server with the dummy driver: a JACK MIDI
# keyboard (jack_keys) is the program's MIDI IN and also hears what it
# plays. A melodic question is answered by playing its note (thru off, so
# only the program's own notes come back), counted once, and once more by a
# note three octaves up with --midi-answer=octave.
#   midi_answer.sh PATH_TO_UDA PATH_TO_JACK_KEYS
source "$(dirname "$0")/../terminal/common.bash" "$1"
JACK_KEYS=$(readlink -f "${2:?usage: $0 PATH_TO_UDA PATH_TO_JACK_KEYS}")
command -v jackd >/dev/null || { echo "jackd is not installed: skipped"; exit 77; }

export JACK_DEFAULT_SERVER="uda-answer-$$" JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
JACKD=""
KEYS=""
stop_all() {
  cleanup  # the tmux servers first: they hold the keyboard's input open too
  # jack_keys ends at the end of its input and closes its client: a client
  # killed instead holds the server's own end up for its client time-out.
  exec 8>&-
  if [ -n "$KEYS" ]; then
    until_true 10 eval '! kill -0 '"$KEYS"' 2>/dev/null' || kill -TERM "$KEYS" 2>/dev/null
    wait "$KEYS" 2>/dev/null
  fi
  if [ -n "$JACKD" ]; then
    # KILL only past the client time-out: a killed server keeps its place
    # among the host's eight for good.
    kill -TERM "$JACKD" 2>/dev/null
    until_true 30 eval '! kill -0 '"$JACKD"' 2>/dev/null' || kill -KILL "$JACKD" 2>/dev/null
    wait "$JACKD" 2>/dev/null
  fi
}
trap stop_all EXIT

# One JACK server at a time on this host, as the other JACK tests (CTest
# runs them one at a time; the lock holds off other build trees).
exec 9>/tmp/uda-jack-tests.lock
flock -w 120 9 || fail "another JACK test held /tmp/uda-jack-tests.lock for two minutes"
jackd --no-realtime -t 20000 -d dummy -r 48000 -p 256 >"$WORK/jackd.log" 2>&1 &
JACKD=$!
until_true 20 jack_lsp >/dev/null 2>&1 || fail "the JACK server did not come up: $(cat "$WORK/jackd.log")"

mkfifo "$WORK/keys.in"
"$JACK_KEYS" <"$WORK/keys.in" >"$WORK/keys.out" 2>&1 &
KEYS=$!
exec 8>"$WORK/keys.in"
until_true "$TIMEOUT" grep -q '^ready' "$WORK/keys.out" || fail "jack_keys did not start: $(cat "$WORK/keys.out")"

# The note the program played last, as the keyboard heard it.
last_heard() { sed -n 's/^heard //p' "$WORK/keys.out" | tail -n 1; }
heard_count() { grep -c '^heard' "$WORK/keys.out"; }

# ask_and_answer OFFSET: opens the melodic exercise, waits for the asked
# (second) note to sound, plays it OFFSET semitones away and waits for the
# first question's score.
ask_and_answer() {
  keys F2
  wait_for_text "MELODIC INTERVALS OPTIONS"
  keys F10
  wait_for_text "select second note"
  until_true "$TIMEOUT" eval '[ "$(heard_count)" -ge 2 ]' || fail "the program's notes never reached JACK"
  local note
  note=$(last_heard)
  echo $((note + $1)) >&8
  wait_for_text "1 of 1 (100.00%)"
  # Counted once: the next question waits, its score still one of one.
  wait_for_text "select second note"
  screen_has "1 of 1 (100.00%)" || fail "the answer was counted again"
  leave_run
}

# The tmux server keeps neither the keyboard's input nor the lock open.
start_uda UDA_MIDI=port:jack-keys UDA_MIDI_IN=port:jack-keys 8>&- 9>&-
wait_for_main_screen
ask_and_answer 0
quit_from_main_screen

rm -f "$WORK/exit"
UDA_ARGS=--midi-answer=octave start_uda UDA_MIDI=port:jack-keys UDA_MIDI_IN=port:jack-keys 8>&- 9>&-
wait_for_main_screen
ask_and_answer 36
quit_from_main_screen
echo "midi_answer: ok"
