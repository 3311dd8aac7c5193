# The program in a real terminal: main screen, mouse reports on, ESC ends it
# with code 0 and the terminal is as before.
source "$(dirname "$0")/common.bash" "$1"

start_uda
wait_for_main_screen
wait_for_text "F1  Help"
wait_for_text "ESC EXIT"
wait_for_text "MIDI CHANNEL:"
wait_for_flag alternate_on 1
wait_for_flag mouse_button_flag 1
wait_for_flag mouse_sgr_flag 1
wait_for_flag cursor_flag 0

# Frame corners and the menu box come out as their glyphs.
line=$(printf '═%.0s' $(seq 78))
[ "$(screen_text | sed -n 1p)" = "╒${line}╕" ] || fail "top border"
[ "$(screen_text | sed -n 25p)" = "╘${line}╛" ] || fail "bottom border"

quit_from_main_screen
[ "$(stat -c %s "$WORK/UDA.INI" 2>/dev/null)" = 172 ] || fail "no settings file written at exit"
echo PASS
