# Without a MIDI interface the message goes to the normal screen and the
# program ends with 255; a monochrome display shows no colours.
source "$(dirname "$0")/common.bash" "$1"

start_uda UDA_MIDI=none
wait_for_exit 255
wait_for_text "A Roland MPU-401 or compatible MIDI interface"
wait_for_text "is required to run this program."
assert_restored
t kill-server

rm -f "$WORK/exit"
start_uda UDA_DISPLAY=mono
wait_for_main_screen
# Colour codes in the captured cells: 30-37, 40-47, 90-97, 100-107, 38;… 48;…
if t capture-pane -p -e -t "$SESSION" | grep -qE $'\e''\[([0-9;]*;)?(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9;]*)?m'; then
  fail "colours on a monochrome display"
fi
t capture-pane -p -e -t "$SESSION" | grep -qE $'\e''\[([0-9;]*;)?(1|7)(;[0-9;]*)?m' || fail "no bold or reverse cells"
quit_from_main_screen
echo PASS
