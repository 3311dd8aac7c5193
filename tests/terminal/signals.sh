# Every way out gives the terminal back: SIGTERM, SIGHUP and a crash signal;
# SIGINT and Ctrl-C do not end the program. SIGTERM, SIGHUP and the
# terminal closing leave as ESC leaves: an option accepted with F10 is saved
# and the log's session ends; a second signal ends the program at once.
source "$(dirname "$0")/common.bash" "$1"

run_until_signal() {  # SIGNAL EXPECTED_CODES...
  local sig=$1
  shift
  rm -f "$WORK/exit"
  start_uda
  wait_for_main_screen
  wait_for_flag alternate_on 1
  local pid
  pid=$(uda_pid) || fail "no program process"
  kill -"$sig" "$pid"
  until_true "$TIMEOUT" exited || fail "SIG$sig did not end the program"
  local code
  code=$(exit_code)
  local ok=no c
  for c in "$@"; do [ "$code" = "$c" ] && ok=yes; done
  [ $ok = yes ] || fail "SIG$sig: exit code $code, expected one of $*"
  assert_restored
  t kill-server
  echo "ok SIG$sig ($code)"
}

# SIGINT from outside and the Ctrl-C key go to the break handlers.
start_uda
wait_for_main_screen
kill -INT "$(uda_pid)"
keys C-c
about_opens_and_closes
quit_from_main_screen
t kill-server
echo "ok SIGINT and Ctrl-C"

run_until_signal TERM 143
run_until_signal HUP 129

# The log switched on in the main options and accepted with F10; the
# settings are written only at the end.
log_on_by_options() {
  rm -f "$WORK/exit" "$WORK/UDA.INI" "$WORK/UDA.LOG"
  start_uda
  wait_for_main_screen
  keys F8
  wait_for_text "( ) Create LOG file"
  keys Space
  wait_for_text "(√) Create LOG file"
  keys F10
  wait_for_text "LOG: ON"
  until_true "$TIMEOUT" program_idle || fail "the program never waits for input"
}

settings_say_log_on() {
  [ "$(od -An -tx1 -j9 -N1 "$WORK/UDA.INI" 2>/dev/null | tr -d ' ')" = 21 ]
}
log_ended() { grep -q "END OF SESSION" "$WORK/UDA.LOG" && [ "$(tail -c1 "$WORK/UDA.LOG")" = $'\x1a' ]; }

# leave_by WAY CODE: after the option, the program is ended that way
# (signal: SIGTERM or SIGHUP to the process; closed: its terminal goes)
# and leaves as ESC leaves.
leave_by() {
  local way=$1 code=$2
  if [ "$way" = closed ]; then OUTLIVE_TERMINAL=1 log_on_by_options; else log_on_by_options; fi
  local pid
  pid=$(uda_pid) || fail "no program process"
  case $way in
    closed) t kill-server ;;
    *) kill -"$way" "$pid" ;;
  esac
  until_true "$TIMEOUT" exited || fail "$way: the program did not end"
  [ "$(exit_code)" = "$code" ] || fail "$way: exit code $(exit_code), expected $code"
  [ "$way" = closed ] || assert_restored
  settings_say_log_on || fail "$way: the option accepted with F10 was not saved"
  log_ended || fail "$way: the log's session did not end: $(tail -c 80 "$WORK/UDA.LOG" | od -c)"
  t kill-server 2>/dev/null
  echo "ok $way leaves as ESC ($code)"
}
leave_by TERM 143
leave_by HUP 129
leave_by closed 129

# Two signals at once (both arrive while the program is stopped): the
# second ends it at once, the terminal put back, nothing more written.
log_on_by_options
pid=$(uda_pid) || fail "no program process"
kill -STOP "$pid"
kill -TERM "$pid"
kill -HUP "$pid"
kill -CONT "$pid"
until_true "$TIMEOUT" exited || fail "two signals did not end the program"
case $(exit_code) in 129 | 143) ;; *) fail "two signals: exit code $(exit_code)" ;; esac
assert_restored
[ -e "$WORK/UDA.INI" ] && fail "two signals: the settings were written"
grep -q "END OF SESSION" "$WORK/UDA.LOG" && fail "two signals: the session was ended in order"
t kill-server
echo "ok two signals end at once ($(exit_code))"
# A crash: the default action (139), or a sanitizer's report (exit 1).
run_until_signal SEGV 139 1
echo PASS
