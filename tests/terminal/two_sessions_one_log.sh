# Two programs started in one directory with the log on, their sessions
# open at the same time: each runs a melodic exercise and ends, one after
# the other. Every line of both sessions is in the log whole, each once,
# after what was there before, and the file ends in its one end-of-file mark.
source "$(dirname "$0")/common.bash" "$1"

PROMPT="Use arrow keys or mouse to select second note"
EARLIER=$'|========= END OF SESSION    Monday, December 21 2026, 09:20\r\n\r\n\x1A'

# The settings record of the defaults with the log switched on.
/usr/bin/python3 - "$WORK/UDA.INI" <<'PY'
import struct, sys
record = struct.pack("<6H", 100, 100, 0xFFED, 0xFFFF, 0x0189 | 0x2000, 0) + b"UDA.LOG"
open(sys.argv[1], "wb").write(record.ljust(172, b"\0"))
PY
printf '%s' "$EARLIER" >"$WORK/UDA.LOG"

# on N: the commands that follow reach the program of start N.
on() { SOCKET="uda-test-$$-$1"; }

prompt_waits() { screen_has "$PROMPT" && program_idle; }
answered() { (screen_has "Retry?" || screen_has "1 of 1") && program_idle; }

# One melodic run with one counted answer, back to the main screen.
melodic_run() {
  keys F2
  wait_for_text "MELODIC INTERVALS OPTIONS"
  until_true "$TIMEOUT" program_idle || fail "the option screen does not wait for input"
  keys F10
  until_true "$TIMEOUT" prompt_waits || fail "no second-note prompt"
  keys Enter
  until_true "$TIMEOUT" answered || fail "the answer is not counted"
  if screen_has "Retry?"; then
    click 12 43  # "≡ NO ≡": the demonstration, then the next question
    wait_for_no_text "Retry?"
    until_true "$TIMEOUT" prompt_waits || fail "no prompt after the demonstration"
  fi
  leave_run
}

start_uda
wait_for_main_screen
start_uda
wait_for_main_screen
on 1
melodic_run
on 2
melodic_run
on 1
quit_from_main_screen
rm -f "$WORK/exit"
on 2
quit_from_main_screen

/usr/bin/python3 - "$WORK/UDA.LOG" "$EARLIER" <<'PY' || fail "the log lost or cut lines"
import re, sys
log = open(sys.argv[1], "rb").read().decode("cp437")
earlier = sys.argv[2][:-1]  # its end-of-file mark is written over
def fail(why):
    print(why, "\n---- log ----\n" + log, file=sys.stderr)
    sys.exit(1)
if not log.startswith(earlier) or not log.endswith("\r\n\r\n\x1a") or log.count("\x1a") != 1:
    fail("the earlier lines or the one end-of-file mark at the end are not kept")
rest = log[len(earlier):-1]
whole = [r"\|========= NEW SESSION        \w+, \w+ \d+ \d+, \d\d:\d\d",
         r"\|========= END OF SESSION    \w+, \w+ \d+ \d+, \d\d:\d\d",
         r"\|== Melodic Intervals", r"        Score: [01] of 1 \((0|100)\.00%\)",
         r"Retry Average: [0-9]\.[0-9][0-9]", r" Elapsed Time: \d\d:\d\d:\d\d",
         r"        Range: 1 8ve\.", r"Note Duration: 100", r"    Reference: YES", r""]
counts = {}
for line in rest.split("\r\n")[:-1]:
    kind = next((w for w in whole if re.fullmatch(w, line)), None)
    if kind is None:
        fail("a line that is not whole: %r" % line)
    counts[kind] = counts.get(kind, 0) + 1
for w in whole[:-1]:
    if counts.get(w, 0) != 2:
        fail("%d lines of %r, not 2 (one for each session)" % (counts.get(w, 0), w))
PY
echo PASS
