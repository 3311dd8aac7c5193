# A melodic run answered with the mouse on the piano keys: each question's
# shown first key is clicked as its second note (always wrong), NO in the
# retry dialog lets the demonstration mark the right key; the keys the
# screen marked are then the notes of the MIDI file, each switched off
# again, and ESC leaves the score screen and the program with 0. Then
# `uda stats --format json` over the run's results file agrees with the
# score screen, and the results hold the questions' notes.
source "$(dirname "$0")/common.bash" "$1"

QUESTIONS=2
SECOND_PROMPT="Use arrow keys or mouse to select second note"
SHOT="$WORK/shot"

# The marker cell of every key: row 13 for white keys, row 10 for black ones.
MARKER_COLUMN=(- 5 7 10 13 15 18 20 25 27 30 33 35 40 42 45 48 50 53 55 60 63 65 68 70 75)
BLACK_KEYS=" 2 4 6 9 11 14 16 18 21 23 "
marker_row() {
  case "$BLACK_KEYS" in
    *" $1 "*) echo 10 ;;
    *) echo 13 ;;
  esac
}

# The keys showing the note sign in the screen text of $SHOT, lowest first.
marked_in_shot() {
  local cells=() k
  for k in $(seq 25); do cells+=("$k,$(marker_row "$k"),${MARKER_COLUMN[$k]}"); done
  /usr/bin/python3 - "$SHOT" "${cells[@]}" <<'PY'
import sys
rows = open(sys.argv[1], "rb").read().decode("utf-8").split("\n")
marked = []
for cell in sys.argv[2:]:
    key, row, column = map(int, cell.split(","))
    if len(rows) > row and len(rows[row]) > column and rows[row][column] == "\u266a":
        marked.append(str(key))
print(" ".join(marked))
PY
}

# The screen, kept in $SHOT, shows COUNT note signs on the marker rows (a
# cheap test, so a demonstration that lasts two seconds is not missed).
signs_shown() {
  screen_text >"$SHOT"
  [ "$(sed -n '11p;14p' "$SHOT" | grep -o '♪' | wc -l)" = "$1" ]
}

# The prompt for the second note is up with the question's first key
# marked, and the program waits in the note entry.
first_key_up() { signs_shown 1 && grep -qF -- "$SECOND_PROMPT" "$SHOT" && program_idle; }

dialog_waits() { screen_has "Wrong second note" && screen_has "Retry?" && program_idle; }

click_key() { click "$(marker_row "$1")" "${MARKER_COLUMN[$1]}"; }

start_uda
wait_for_main_screen

keys F2
wait_for_text "MELODIC INTERVALS OPTIONS"
wait_for_text "(√) Reference Note"  # the default: the first note is shown, not asked
until_true "$TIMEOUT" program_idle || fail "the option screen does not wait for input"
keys F10

marked=()  # every key the screen showed, in the order the notes sound
for q in $(seq "$QUESTIONS"); do
  until_true "$TIMEOUT" first_key_up || fail "question $q: no second-note prompt with the first key marked"
  first=$(marked_in_shot)
  click_key "$first"
  until_true "$TIMEOUT" dialog_waits || fail "question $q: no retry dialog after a wrong key"
  click 12 43  # "≡ NO ≡"
  # The demonstration marks the first and the second key for two seconds.
  until_true "$TIMEOUT" signs_shown 2 || fail "question $q: the demonstration marks no second key"
  both=$(marked_in_shot)
  second=""
  for k in $both; do [ "$k" != "$first" ] && second=$k; done
  [ -n "$second" ] && [[ " $both " == *" $first "* ]] ||
    fail "question $q: the demonstration marks keys $both, the first key was $first"
  marked+=("$first" "$second")
done

# The next question shows its first key; ESC leaves the run while its
# second note sounds.
until_true "$TIMEOUT" first_key_up || fail "no prompt after the demonstrations"
marked+=("$(marked_in_shot)")
leave_run "$WORK/score"
keys Escape
wait_for_exit 0
assert_restored

# The MIDI file: each question's first note shown alone, its second note
# until the wrong answer, the demonstration of both; then the last
# question's first note and the second note ESC ended. Every note-on is
# followed by its note-off, at velocity 127 on channel 1.
/usr/bin/python3 - "$WORK/session.mid" "${marked[@]}" <<'PY' || fail "the MIDI file does not hold the marked keys"
import sys
data = open(sys.argv[1], "rb").read()
keys = [int(k) for k in sys.argv[2:]]
def fail(why):
    print(why, file=sys.stderr)
    sys.exit(1)
if data[:4] != b"MThd" or data[14:18] != b"MTrk":
    fail("not a Standard MIDI File")
track = data[22:22 + int.from_bytes(data[18:22], "big")]
i, status, notes = 0, 0, []
while i < len(track):
    while track[i] & 0x80:  # the delta time
        i += 1
    i += 1
    if track[i] == 0xFF:
        if track[i + 1] == 0x2F:
            break
        i += 3 + track[i + 2]
        continue
    if track[i] & 0x80:
        status = track[i]
        i += 1
    if status & 0xF0 in (0x80, 0x90):
        notes.append((status, track[i], track[i + 1]))
    i += 1 if status & 0xF0 in (0xC0, 0xD0) else 2
expected = []
for first, second in zip(keys[0:-1:2], keys[1:-1:2]):
    expected += [first + 52, second + 52, first + 52, second + 52]
expected.append(keys[-1] + 52)
if len(notes) % 2:
    fail("a note-on without its note-off: %s" % notes)
heard = []
for on, off in zip(notes[0::2], notes[1::2]):
    if on != (0x90, on[1], 127) or off != (0x80, on[1], 127):
        fail("a note-on not followed by its note-off: %s" % notes)
    heard.append(on[1])
last = heard.pop() if heard else 0
if heard != expected or last == expected[-1] or not 53 <= last <= 77:
    fail("notes %s, then %d; the screen marked keys %s (notes %s, then one more)"
         % (heard, last, keys, expected))
PY

# The score screen's melodic figures beside what uda stats makes of the
# results file, and each question's notes in it beside the keys marked.
UDA_RESULTS="$WORK/results.jsonl" "$WORK/uda" stats --format json >"$WORK/stats.json" ||
  fail "uda stats ended with $?"
/usr/bin/python3 - "$WORK/score" "$WORK/stats.json" "$WORK/results.jsonl" "${marked[@]}" <<'PY' ||
import json, re, sys
score = open(sys.argv[1], encoding="utf-8").read()
stats = json.load(open(sys.argv[2]))
records = [json.loads(line) for line in open(sys.argv[3])]
keys = [int(k) for k in sys.argv[4:]]
def fail(why):
    print(why, file=sys.stderr)
    sys.exit(1)
shown = re.search(r"Melodic Intervals.*?Score: (\d+) of (\d+).*?Retry Average: ([0-9.]+)", score, re.S)
if not shown:
    fail("no melodic figures on the score screen:\n" + score)
right, tries, average = int(shown.group(1)), int(shown.group(2)), float(shown.group(3))
melodic = [e for e in stats["exercises"] if e["exercise"] == "melodic"]
if len(melodic) != 1 or stats["questions"] != len(records) or stats["skipped_lines"] != 0:
    fail("stats: %s" % stats)
m = melodic[0]
if (m["right"], m["right"] + m["gave_up"], m["left"]) != (right, tries, 1):
    fail("score %d of %d with one question left; stats say %s" % (right, tries, m))
if abs(m["retries"] / tries - average) > 0.005:
    fail("retry average %.2f; stats say %d retries" % (average, m["retries"]))
asked = [[r["notes"][0] - 52, r["notes"][1] - 52] for r in records]
if [a for q in asked[:-1] for a in q] != keys[:-1] or asked[-1][0] != keys[-1]:
    fail("results notes %s; the screen marked keys %s" % (asked, keys))
if [r["result"] for r in records] != ["gave_up"] * (len(records) - 1) + ["left"]:
    fail("results %s" % [r["result"] for r in records])
PY
  fail "uda stats does not agree with the score screen"
echo PASS
