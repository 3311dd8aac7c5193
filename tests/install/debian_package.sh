# The Debian package (cpack -G DEB), installed with apt-get from the file
# alone (its dependencies are installed already, no network is needed):
# the installed program tells its version, starts, plays a question into a
# MIDI file and ends with 0. Then the package is removed again. Needs root;
# skipped (77) otherwise, or when uda is installed here from elsewhere.
#   debian_package.sh PATH_TO_UDA BUILD_DIR
source "$(dirname "$0")/../terminal/common.bash" "$1"
BUILD_DIR=$(readlink -f "${2:?usage: $0 PATH_TO_UDA BUILD_DIR}")

[ "$(id -u)" = 0 ] || { echo "SKIP: installing a package needs root"; exit 77; }
if dpkg-query -W -f '${Status}' uda 2>/dev/null | grep -q "ok installed"; then
  echo "SKIP: a uda package is installed already"
  exit 77
fi

(cd "$WORK" && cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" >cpack.log 2>&1) ||
  { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
DEB=$(ls "$WORK"/uda_*.deb) || fail "no package made"
dpkg-deb -f "$DEB" Depends | grep -q "fluid-soundfont-gm" || fail "the soundfont is not a dependency"
dpkg-deb -f "$DEB" Depends | grep -q "libfluidsynth" || fail "the library dependencies were not computed"

remove_package() { dpkg -r uda >/dev/null 2>&1; cleanup; }
trap remove_package EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y "$DEB" >"$WORK/apt.log" 2>&1 ||
  { cat "$WORK/apt.log" >&2; fail "apt-get install of the package failed"; }

/usr/bin/uda --version | head -1 | grep -qx "uda 2.0" || fail "uda --version: $(/usr/bin/uda --version)"
[ -f /usr/share/man/man6/uda.6 ] || fail "no manual page installed"

rm -f "$WORK/exit"
STARTS=$((STARTS + 1))
SOCKET="uda-test-$$-$STARTS"
mkdir -p "$WORK/home"
t -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 \
  "cd '$WORK' && env HOME='$WORK/home' XDG_CONFIG_HOME= uda --midi smf:'$WORK/played.mid'; echo EXIT:\$? > '$WORK/exit'; exec sleep 100000"
t set-option -t "$SESSION" window-size manual >/dev/null
wait_for_main_screen
keys F2
wait_for_text "MELODIC INTERVALS OPTIONS"
keys F10
wait_for_no_text "MELODIC INTERVALS OPTIONS"
until_true "$TIMEOUT" program_idle || fail "the exercise never waits"
keys Escape
wait_for_text "Press any key..."
until_true "$TIMEOUT" program_idle || fail "the score screen never waits"
keys Space
wait_for_no_text "Press any key..."
wait_for_main_screen
quit_from_main_screen
/usr/bin/python3 - "$WORK/played.mid" <<'PY' || fail "no note in the recording"
import sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"MThd" and data.endswith(b"\xff\x2f\x00")
assert b"\x90" in data[22:]
PY
[ -f "$WORK/home/.config/uda/UDA.INI" ] || fail "the installed program kept no settings for the user"
echo PASS
