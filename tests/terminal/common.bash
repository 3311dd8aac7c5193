# Helpers for the scripts that run the real binary in tmux.
#   source "$(dirname "$0")/common.bash" "$1"
# Every wait polls with a time-out; nothing sleeps a fixed time.

set -u
unset TMUX

UDA_BINARY=$(readlink -f "${1:?usage: $0 PATH_TO_UDA}")
[ -x "$UDA_BINARY" ] || { echo "not an executable: $UDA_BINARY" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }

# A private tmux server and a private directory (the program writes its
# settings beside itself, and the MIDI recording, there).
WORK=$(mktemp -d "${TMPDIR:-/tmp}/uda-term.XXXXXX")
# Every start gets a server of its own: a new session on the socket of a
# server just killed can reach that server while it exits and fail.
SOCKET="uda-test-$$-0"
STARTS=0
SESSION=uda
cp "$UDA_BINARY" "$WORK/uda"

# Waits are generous: a sanitizer build starts slowly on a busy machine.
TIMEOUT=${UDA_TEST_TIMEOUT:-30}

t() { tmux -L "$SOCKET" "$@"; }

cleanup() {
  local i
  for ((i = 0; i <= STARTS; i++)); do
    tmux -L "uda-test-$$-$i" kill-server 2>/dev/null
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/uda-test-$$-$i"
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

screen_text() { t capture-pane -p -t "$SESSION" 2>/dev/null; }

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  screen_text >&2
  echo "----------------" >&2
  exit 1
}

# start_uda [VAR=value ...]: runs the program at 80 x 25 in the work
# directory (its results file there too); its exit code lands in $WORK/exit.
# The pane then idles without touching the terminal, so what the program left
# behind can be read.
# UDA_ARGS holds the program's arguments, if any.
# With OUTLIVE_TERMINAL=1 the pane's shell ignores the hang-up and ends once
# it has written the code, so the program can be watched after its terminal
# has gone.
start_uda() {
  local env="UDA_MIDI=smf:$WORK/session.mid UDA_RESULTS=$WORK/results.jsonl $*"
  local before="" after="exec sleep 100000"
  if [ "${OUTLIVE_TERMINAL:-0}" = 1 ]; then
    before="trap '' HUP;"
    after="exit"
  fi
  STARTS=$((STARTS + 1))
  SOCKET="uda-test-$$-$STARTS"
  t -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 \
    "$before cd '$WORK' && env $env ./uda ${UDA_ARGS:-}; echo EXIT:\$? > '$WORK/exit'; $after"
  t set-option -t "$SESSION" window-size manual >/dev/null
}

# until_true TIMEOUT COMMAND...: polls until the command succeeds.
until_true() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  while ! "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.05
  done
}

screen_has() { screen_text | grep -qF -- "$1"; }
# A screen tmux could not capture lacks nothing: the check fails.
screen_lacks() {
  local text
  text=$(screen_text) || return 1
  ! grep -qF -- "$1" <<<"$text"
}

wait_for_text() {
  until_true "${2:-$TIMEOUT}" screen_has "$1" || fail "no \"$1\" on the screen"
}

wait_for_no_text() {
  until_true "${2:-$TIMEOUT}" screen_lacks "$1" || fail "\"$1\" stays on the screen"
}

flag() { t display-message -p -t "$SESSION" "#{$1}"; }
flag_is() { [ "$(flag "$1")" = "$2" ]; }

wait_for_flag() {
  until_true "${3:-$TIMEOUT}" flag_is "$1" "$2" || fail "#{$1} is $(flag "$1"), not $2"
}

exit_code() { sed -n 's/^EXIT://p' "$WORK/exit" 2>/dev/null; }
exited() { [ -s "$WORK/exit" ]; }

# wait_for_exit CODE: the program ends with CODE.
wait_for_exit() {
  until_true "$TIMEOUT" exited || fail "the program did not end"
  [ "$(exit_code)" = "$1" ] || fail "exit code $(exit_code), expected $1"
}

# The pid of the program (the child of the pane's shell).
uda_pid() { pgrep -P "$(flag pane_pid)" -x uda; }

keys() { t send-keys -t "$SESSION" "$@"; }

# The program sleeps in poll(), waiting for input: its start-up is over
# (break handlers and mouse installed) and it is in its command loop.
program_idle() {
  local pid n
  pid=$(uda_pid) || return 1
  grep -q poll "/proc/$pid/wchan" 2>/dev/null && return 0
  case "$(uname -m)" in
    x86_64) n=271 ;;
    aarch64) n=73 ;;
    *) return 1 ;;  # no syscall number known here: only wchan can tell
  esac
  [ "$(cut -d' ' -f1 "/proc/$pid/syscall" 2>/dev/null)" = "$n" ]
}

# The main screen is up and the program waits for the user.
wait_for_main_screen() {
  wait_for_text "« UDA Version 2.0 »"
  until_true "$TIMEOUT" program_idle || fail "the program never waits for input"
}

# Bytes the program has not read yet from its terminal.
unread_input() {
  /usr/bin/python3 -c '
import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
print(struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0])
' "$(flag pane_tty)"
}
# Bytes the program has read so far (from anything).
bytes_read() { sed -n 's/^rchar: //p' "/proc/$(uda_pid)/io"; }

# send_and_wait_read KEY...: sends keys and waits until the program has read
# them (it read more than before, and nothing waits on its terminal).
send_and_wait_read() {
  local before
  before=$(bytes_read)
  keys "$@"
  read_past() { [ "$(bytes_read)" -gt "$before" ] && [ "$(unread_input)" = 0 ]; }
  until_true "$TIMEOUT" read_past || fail "the program does not read its input"
}
# Raw bytes into the pane, as a terminal would send them.
bytes() { t send-keys -t "$SESSION" -l "$1"; }

# click ROW COLUMN: a left press and release there (0-based cell), as an
# SGR mouse report.
click() {
  local r=$(($1 + 1)) c=$(($2 + 1))
  bytes $'\e'"[<0;$c;${r}M"$'\e'"[<0;$c;${r}m"
}

# The terminal is back as the shell had it: main screen, no mouse reports,
# cursor shown.
assert_restored() {
  wait_for_flag alternate_on 0
  wait_for_flag mouse_any_flag 0
  wait_for_flag mouse_sgr_flag 0
  wait_for_flag cursor_flag 1
}

# F9 opens the About box and ESC closes it: the program answers keys.
about_opens_and_closes() {
  keys F9
  wait_for_text "╡About UDA╞"
  keys Escape
  wait_for_no_text "╡About UDA╞"
}

# ESC during an exercise run ends it; the score screen comes up and waits
# (kept in FILE when one is given), and ESC there goes back to the main screen.
leave_run() {
  keys Escape
  wait_for_text "Press any key..."
  until_true "$TIMEOUT" program_idle || fail "the score screen does not wait for input"
  [ -n "${1:-}" ] && screen_text >"$1"
  keys Escape
  wait_for_no_text "Press any key..."
  wait_for_main_screen
}

# ESC on the main screen ends the program with 0 and gives the terminal back.
quit_from_main_screen() {
  keys Escape
  wait_for_exit 0
  assert_restored
}
