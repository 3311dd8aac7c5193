# The installed program (cmake --install into a temporary prefix), started
# from a folder it cannot write, as a user other than root when run as root:
# an option changed and kept lands in the user's configuration folder, and
# the next start shows it; nothing is written beside the program.
#   installed.sh PATH_TO_UDA BUILD_DIR
source "$(dirname "$0")/../terminal/common.bash" "$1"
BUILD_DIR=$(readlink -f "${2:?usage: $0 PATH_TO_UDA BUILD_DIR}")

PREFIX="$WORK/prefix"
USER_HOME="$WORK/home"
cmake --install "$BUILD_DIR" --prefix "$PREFIX" >/dev/null || fail "cmake --install failed"
mkdir -p "$USER_HOME" "$WORK/ro"
chmod 755 "$WORK"
AS_USER=""
if [ "$(id -u)" = 0 ]; then
  AS_USER="setpriv --reuid=65534 --regid=65534 --clear-groups"
  chown 65534:65534 "$USER_HOME"
fi
chmod 555 "$WORK/ro"

start_installed() {
  rm -f "$WORK/exit"
  STARTS=$((STARTS + 1))
  SOCKET="uda-test-$$-$STARTS"
  t -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 \
    "cd '$WORK/ro' && $AS_USER env HOME='$USER_HOME' XDG_CONFIG_HOME= UDA_MIDI=smf:'$USER_HOME/session.mid' '$PREFIX/bin/uda'; echo EXIT:\$? > '$WORK/exit'; exec sleep 100000"
  t set-option -t "$SESSION" window-size manual >/dev/null
}

start_installed
wait_for_main_screen
wait_for_text "LOG: OFF       FILENAME: UDA.LOG"
keys F8
wait_for_text "╡MAIN OPTIONS╞"
until_true "$TIMEOUT" program_idle || fail "the form never waits for input"
click 17 20
until_true "$TIMEOUT" program_idle || fail "no wait after the click"
keys X
wait_for_text "Filename: UDA.LXG"
keys F10
wait_for_text "FILENAME: UDA.LXG"
quit_from_main_screen

SETTINGS="$USER_HOME/.config/uda/UDA.INI"
[ "$(stat -c %s "$SETTINGS" 2>/dev/null)" = 172 ] || fail "no settings in $SETTINGS"
[ -z "$(ls -A "$WORK/ro")" ] || fail "written in the folder it started from: $(ls -A "$WORK/ro")"
[ "$(ls -A "$PREFIX/bin")" = uda ] || fail "written beside the program: $(ls -A "$PREFIX/bin")"
if [ -n "$AS_USER" ]; then
  [ "$(stat -c %u "$SETTINGS")" = 65534 ] || fail "the settings file is not the user's"
fi

t kill-server 2>/dev/null
start_installed
wait_for_main_screen
wait_for_text "FILENAME: UDA.LXG"
quit_from_main_screen
echo PASS
