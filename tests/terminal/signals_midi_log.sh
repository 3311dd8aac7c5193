# Signals while a note sounds in an exercise: SIGTERM, SIGHUP and a crash
# signal give the terminal back, leave no note sounding in the MIDI file
# (which stays a valid Standard MIDI File) and keep the log's earlier bytes;
# SIGTERM and SIGHUP leave as ESC does, so the log's session ends in order
# even in the middle of a note ten seconds long, while a crash keeps its
# last complete line; SIGINT changes nothing and ESC still ends the program
# with 0.
source "$(dirname "$0")/common.bash" "$1"

EARLIER=$'            UDA version 2.0 LOG FILE, created Monday, December 21 2026\r\n\r\n|========= NEW SESSION        Monday, December 21 2026, 09:05\r\n\r\n|========= END OF SESSION    Monday, December 21 2026, 09:20\r\n\r\n\x1a'

# write_settings HUNDREDTHS: the log on, and the melodic notes that far
# apart, so that the first note of a question sounds for a while.
write_settings() {
  /usr/bin/python3 - "$WORK/UDA.INI" "$1" <<'EOF'
import struct, sys
words = [int(sys.argv[2]), 100, 0xFFED, 0xFFFF, 0x0189 | 0x2000, 0]
record = struct.pack("<6H", *words) + b"UDA.LOG"
open(sys.argv[1], "wb").write(record + bytes(172 - len(record)))
EOF
}

# Checks the MIDI file: header, one track whose length is right, events
# that parse to the end-of-track, and a note-off after every note-on.
# Prints the number of note-ons.
check_midi() {
  /usr/bin/python3 - "$1" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
def fail(why):
    print("bad MIDI file: " + why, file=sys.stderr)
    sys.exit(1)
if data[:4] != b"MThd" or int.from_bytes(data[4:8], "big") != 6:
    fail("no header")
fmt, tracks = int.from_bytes(data[8:10], "big"), int.from_bytes(data[10:12], "big")
if fmt != 0 or tracks != 1 or data[14:18] != b"MTrk":
    fail("not one track")
length = int.from_bytes(data[18:22], "big")
track = data[22:]
if len(track) != length:
    fail("track length %d, %d bytes follow" % (length, len(track)))
i, status, sounding, note_ons, ended = 0, 0, set(), 0, False
while i < len(track):
    delta = 0
    while True:
        b = track[i]; i += 1
        delta = delta << 7 | (b & 0x7F)
        if b < 0x80: break
    b = track[i]
    if b == 0xFF:
        kind, size = track[i + 1], track[i + 2]
        i += 3 + size
        if kind == 0x2F:
            ended = True
            break
        continue
    if b & 0x80:
        status = b; i += 1
    elif status == 0:
        fail("data byte without a status")
    size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
    args = track[i:i + size]; i += size
    key = (status & 0x0F, args[0]) if size == 2 else None
    if status & 0xF0 == 0x90 and args[1] > 0:
        sounding.add(key); note_ons += 1
    elif status & 0xF0 == 0x80 or (status & 0xF0 == 0x90 and args[1] == 0):
        sounding.discard(key)
if not ended or i != len(track):
    fail("no end of track at the end")
if sounding:
    fail("notes left sounding: %s" % sorted(sounding))
print(note_ons)
EOF
}

# The log: the earlier bytes (less the end-of-file mark the session writes
# over), then whole lines only, the last of them this session's start.
check_log() {
  /usr/bin/python3 - "$WORK/UDA.LOG" "$EARLIER" "$1" <<'EOF'
import sys
log = open(sys.argv[1], "rb").read()
earlier = sys.argv[2].encode("latin-1")[:-1]
ended = sys.argv[3] == "ended"
if not log.startswith(earlier):
    sys.exit("the earlier log bytes are gone")
rest = log[len(earlier):]
if b"|========= NEW SESSION" not in rest:
    sys.exit("no session line")
if ended:
    if not rest.endswith(b"\r\n\r\n\x1a") or b"END OF SESSION" not in rest:
        sys.exit("the session did not end: %r" % rest[-80:])
elif not rest.endswith(b"\r\n"):
    sys.exit("the log ends inside a line: %r" % rest[-80:])
EOF
}

# start_exercise HUNDREDTHS: runs a melodic exercise and waits until the
# program sits in the pause after its first note.
start_exercise() {
  rm -f "$WORK/exit" "$WORK/session.mid"
  write_settings "$1"
  printf '%s' "$EARLIER" > "$WORK/UDA.LOG"
  start_uda
  wait_for_main_screen
  keys F2
  wait_for_text "MELODIC INTERVALS OPTIONS"
  keys F10
  wait_for_no_text "MELODIC INTERVALS OPTIONS"
  wait_for_no_text "F2  Melodic Intervals"
  until_true "$TIMEOUT" program_idle || fail "the exercise never waits"
}

midi_written() { [ -s "$WORK/session.mid" ]; }

end_by_signal() {  # SIGNAL LOG(ended|open) EXPECTED_CODES...
  local sig=$1 log=$2
  shift 2
  start_exercise 999
  kill -"$sig" "$(uda_pid)"
  until_true "$TIMEOUT" exited || fail "SIG$sig did not end the program"
  local code ok=no c
  code=$(exit_code)
  for c in "$@"; do [ "$code" = "$c" ] && ok=yes; done
  [ $ok = yes ] || fail "SIG$sig: exit code $code, expected one of $*"
  assert_restored
  until_true "$TIMEOUT" midi_written || fail "SIG$sig: no MIDI file"
  local notes
  notes=$(check_midi "$WORK/session.mid") || fail "SIG$sig: the MIDI file"
  [ "$notes" -ge 1 ] || fail "SIG$sig: no note was played"
  check_log "$log" || fail "SIG$sig: the log"
  t kill-server
  echo "ok SIG$sig ($code, $notes notes)"
}

# SIGINT during the exercise: nothing happens; the question ends, and ESC
# leads out and ends the program with 0.
start_exercise 300
kill -INT "$(uda_pid)"
wait_for_text "select second note"
exited && fail "SIGINT ended the program"
keys Escape
wait_for_text "Press any key"
keys Escape
wait_for_main_screen
quit_from_main_screen
notes=$(check_midi "$WORK/session.mid") || fail "SIGINT: the MIDI file"
[ "$notes" -ge 2 ] || fail "SIGINT: the question was not played"
check_log ended || fail "SIGINT: the log"
t kill-server
echo "ok SIGINT ($notes notes)"

end_by_signal TERM ended 143
end_by_signal HUP ended 129
# A crash: the default action (139), or a sanitizer's report (exit 1).
end_by_signal SEGV open 139 1
echo PASS
