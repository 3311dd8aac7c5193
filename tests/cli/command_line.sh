# The real binary with no terminal: --help, --version and bad command lines
# print and end without writing any file; a start that finds no terminal or
# no MIDI sink ends in order, its recording complete and no temporary file
# left behind. (With no terminal, anything that started the program would
# end with 1.)
set -u
UDA_BINARY=$(readlink -f "${1:?usage: $0 PATH_TO_UDA}")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/uda-cli.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/bin" "$WORK/run" "$WORK/home" "$WORK/out"
cp "$UDA_BINARY" "$WORK/bin/uda"
export HOME="$WORK/home"
unset XDG_CONFIG_HOME UDA_MIDI UDA_MIDI_IN UDA_SOUNDFONT UDA_DISPLAY UDA_SETTINGS UDA_SEED

fail() { echo "FAIL: $*" >&2; exit 1; }

# What the program left in its folder, the folder it ran in and HOME.
left() { (cd "$WORK" && find bin run home -mindepth 1 ! -path bin/uda | sort); }

# uda_run ARG...: runs it without a terminal (no controlling one either);
# status, standard output and error land in $WORK/out.
uda_run() {
  (cd "$WORK/run" && setsid "$WORK/bin/uda" "$@" </dev/null >"$WORK/out/stdout" 2>"$WORK/out/stderr")
  echo $? >"$WORK/out/status"
}
status() { cat "$WORK/out/status"; }
out() { cat "$WORK/out/stdout"; }
err() { cat "$WORK/out/stderr"; }

# check_case STATUS STDOUT_START STDERR_TEXT ARG...: the exit status, the
# start of standard output, a text of standard error ("" : empty), and no
# file written.
check_case() {
  local want=$1 stdout_start=$2 stderr_text=$3
  shift 3
  uda_run "$@"
  [ "$(status)" = "$want" ] || fail "uda $*: exit $(status), expected $want; stderr: $(err)"
  case "$(out)" in "$stdout_start"*) ;; *) fail "uda $*: stdout starts '$(out | head -1)'" ;; esac
  if [ -z "$stderr_text" ]; then
    [ ! -s "$WORK/out/stderr" ] || fail "uda $*: stderr: $(err)"
  else
    grep -qF -- "$stderr_text" "$WORK/out/stderr" || fail "uda $*: stderr: $(err)"
    [ "$(wc -l <"$WORK/out/stderr")" = 1 ] || fail "uda $*: more than one line on stderr: $(err)"
  fi
  [ -z "$(left)" ] || fail "uda $*: wrote $(left)"
}

check_case 0 "usage: uda [OPTION]..." "" --help
check_case 0 "usage: uda [OPTION]..." "" -h
check_case 0 "uda 2.0
ncurses " "" --version
check_case 0 "uda 2.0" "" -V
check_case 0 "usage: uda" "" --midi smf:x.mid --help
check_case 2 "" "uda: The following argument was not expected: --frobnicate (try 'uda --help')" --frobnicate
check_case 2 "" "--seed: ten is not a whole number" --seed ten
check_case 2 "" "--midi: speaker is not one of" --midi speaker
check_case 2 "" "--midi-answer: loud is not one of exact, octave, off" --midi-answer loud
check_case 2 "" "(try 'uda --help')" --midi smf:x.mid --bogus
UDA_SEED=x check_case 2 "" "UDA_SEED: x is not a whole number" --midi smf:x.mid

# A complete Standard MIDI File: header, one track whose length is what
# follows it, ending in the end-of-track event.
complete_smf() {
  /usr/bin/python3 - "$1" <<'PY' || fail "$1 is not a complete Standard MIDI File"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"MThd" and data[14:18] == b"MTrk", "chunks"
assert struct.unpack(">I", data[18:22])[0] == len(data) - 22, "track length"
assert data.endswith(b"\xff\x2f\x00"), "end of track"
PY
}

no_part_files() {
  [ -z "$(find "$WORK" -name '*.part-*')" ] || fail "left behind: $(find "$WORK" -name '*.part-*')"
}

# No terminal: the message, exit 1, the recording complete.
UDA_MIDI=smf:variable.mid uda_run --midi smf:flag.mid
[ "$(status)" = 1 ] || fail "no terminal: exit $(status); $(err)"
grep -qF "uda: no terminal to draw on" "$WORK/out/stderr" || fail "no terminal: stderr $(err)"
complete_smf "$WORK/run/flag.mid"
[ ! -e "$WORK/run/variable.mid" ] || fail "--midi did not beat UDA_MIDI"
no_part_files

# The default sink (a synthesizer, a port or a recording, whichever this
# host has) ends the same way.
uda_run
[ "$(status)" = 1 ] || fail "no terminal, default sink: exit $(status); $(err)"
no_part_files

# A sink that cannot open: the missing-interface message and 255.
uda_run --midi smf:"$WORK/missing/x.mid"
[ "$(status)" = 255 ] || fail "bad sink: exit $(status)"
grep -qF "MPU-401" "$WORK/out/stdout" || fail "bad sink: stdout $(out)"
uda_run --midi wav:bad.wav --soundfont "$WORK/missing.sf2"
[ "$(status)" = 255 ] || fail "bad soundfont: exit $(status)"
[ ! -e "$WORK/run/bad.wav" ] || fail "bad soundfont: a recording was made"
no_part_files
echo PASS
