#!/usr/bin/env bash
# The hermetic Wine session the tests run in, one per build tree.
#
#   wine.sh ROOT start            start Xvfb and a persistent wineserver, create the prefix
#   wine.sh ROOT run EXE ARGS...  run a Windows program in the session (starts it when needed)
#   wine.sh ROOT service NAME     start a Windows service in the session (a new prefix
#                                 starts some stopped, the Task Scheduler among them)
#   wine.sh ROOT screenshot NAME [WxH+X+Y]
#                                 save the Xvfb screen (or that area of it) as ROOT/../screenshots/NAME.png
#   wine.sh ROOT stop             check that the run stayed in its build tree, end the session
#
# ROOT is a folder of the build tree. The prefix, the home folder, the XDG
# folders (so the recycle bin and fontconfig's cache), the display number and
# the logs all live below it.
#
# CORVANE_WINE_CPUS=LIST (taskset's list, e.g. 3) keeps the session's
# wineserver and the programs run in it on those processors. For a program
# that makes many wineserver calls one after the other (the fuzzer): on a
# virtual machine a call that wakes an idle processor costs tens of
# microseconds, and on one processor it is a switch between two threads.
set -Eeuo pipefail

# A command that ends the script on an error says so: a caller (a test
# runner reading the program's output) otherwise sees an exit code without a
# word, and cannot tell the session's failure from the program's.
trap '_rc=$?; printf "wine-session: line %s: %s ended with exit code %s\n" "$LINENO" "$BASH_COMMAND" "$_rc" >&2' ERR

ROOT=$(mkdir -p "$1" && cd "$1" && pwd)
CMD=$2
shift 2

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SOURCE_DIR=$(cd "$HERE/../.." && pwd)
BUILD_DIR=$(cd "$ROOT/.." && pwd)
PREFIX=$ROOT/prefix
SHOTS=$BUILD_DIR/screenshots
# Bump when the prefix recipe below changes: the prefix is then made anew.
PREFIX_RECIPE=6

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine)
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)

log() { printf 'wine-session: %s\n' "$*" >&2; }

# The environment every Wine process of the session sees.
[ -f "$ROOT/real-home" ] || printf '%s' "${HOME:-/root}" >"$ROOT/real-home"
export WINEPREFIX=$PREFIX WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINESERVER
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$ROOT/home
export XDG_DATA_HOME=$ROOT/xdg/data XDG_CONFIG_HOME=$ROOT/xdg/config XDG_CACHE_HOME=$ROOT/xdg/cache
export XDG_RUNTIME_DIR=$ROOT/xdg/runtime
export LANG=${CORVANE_TEST_LANG:-C.UTF-8}
unset LC_ALL LANGUAGE LC_CTYPE LC_MESSAGES LC_NUMERIC LC_TIME LC_COLLATE LC_MONETARY
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$SHOTS"
chmod 700 "$XDG_RUNTIME_DIR"

alive() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

start_xvfb() {
  rm -f "$ROOT/display"
  # -displayfd picks a free display and writes its number once the server is ready.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$ROOT/display.new" </dev/null >"$ROOT/xvfb.log" 2>&1 9>&- &
  echo $! >"$ROOT/xvfb.pid"
  for _ in $(seq 100); do
    [ -s "$ROOT/display.new" ] && break
    sleep 0.05
  done
  [ -s "$ROOT/display.new" ] || { log "Xvfb did not start (see $ROOT/xvfb.log)"; exit 1; }
  tr -d '\n' <"$ROOT/display.new" >"$ROOT/display"
  rm -f "$ROOT/display.new"
}

make_prefix() {
  log "creating the Wine prefix in $PREFIX"
  rm -rf "$PREFIX"
  mkdir -p "$PREFIX"
  "$WINESERVER" -p </dev/null >>"$ROOT/wineserver.log" 2>&1 9>&-
  "$WINE" wineboot -i </dev/null >>"$ROOT/wineboot.log" 2>&1 9>&-
  # A new prefix links the user's Documents, Desktop, ... to the Linux home:
  # replace those links with real folders so nothing reaches the real home.
  find "$PREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type l | while read -r link; do
    rm -f "$link" && mkdir -p "$link"
  done
  mkdir -p "$PREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/tahoma*.ttf "$PREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  # The screen reader flag is on unless the value exists; a crashing test
  # must print its backtrace and end instead of showing the crash dialog.
  # Bare Xvfb has no window manager, and Wine waits for one whenever a window
  # it handed over is shown or hidden: windows stay with Wine.
  printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"Courier New"="Liberation Mono"' '' \
    '[HKEY_CURRENT_USER\Control Panel\Accessibility\Blind Access]' \
    '"On"="0"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' \
    '"ShowCrashDialog"=dword:00000000' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' \
    '"Managed"="N"' '' >"$PREFIX/drive_c/corvane-prefix.reg"
  "$WINE" regedit /S 'C:\corvane-prefix.reg' </dev/null >>"$ROOT/wineboot.log" 2>&1 9>&-
  # The programs are for Windows 10 and 11; a new prefix says Windows 7.
  "$WINE" winecfg -v win10 </dev/null >>"$ROOT/wineboot.log" 2>&1 9>&-
  echo "$PREFIX_RECIPE" >"$PREFIX/.corvane-recipe"
  # The services the first boot started stay in a state in which another
  # service no longer starts (the Task Scheduler's start times out): the
  # session goes on with a server started on the finished prefix, as a
  # session on an existing prefix does.
  "$WINESERVER" -k </dev/null >>"$ROOT/wineserver.log" 2>&1 9>&- || true
  "$WINESERVER" -w </dev/null >>"$ROOT/wineserver.log" 2>&1 9>&- || true
  "$WINESERVER" -p </dev/null >>"$ROOT/wineserver.log" 2>&1 9>&-
  "$WINE" wineboot </dev/null >>"$ROOT/wineboot.log" 2>&1 9>&-
}

start_session() {
  exec 9>"$ROOT/lock"
  flock 9
  if ! alive "$ROOT/xvfb.pid" || [ ! -s "$ROOT/display" ]; then
    start_xvfb
  fi
  export DISPLAY=":$(cat "$ROOT/display")"
  if [ "$(cat "$PREFIX/.corvane-recipe" 2>/dev/null)" != "$PREFIX_RECIPE" ]; then
    make_prefix
  else
    # Starts the persistent server, or leaves the running one (exit code 2).
    local rc=0
    "$WINESERVER" -p </dev/null >>"$ROOT/wineserver.log" 2>&1 9>&- || rc=$?
    case $rc in
      0)
        # Wine's own background processes start with the first program: start
        # them here, away from the output a test runner waits on. Only a head
        # start: when it fails (a server that had gone while other programs of
        # the session still ended, a loaded machine), the program starts them
        # itself, so this must not end the run of the program.
        "$WINE" wineboot </dev/null >>"$ROOT/wineboot.log" 2>&1 9>&- ||
          log "wineboot ended with exit code $? (see $ROOT/wineboot.log); going on" ;;
      2) ;;
      *) log "wineserver -p ended with exit code $rc (see $ROOT/wineserver.log); the program starts its own server" ;;
    esac
  fi
  exec 9>&-
}

# What a test run must leave alone: the places Wine would write to in the
# real home folder, and the source tree outside its build folders.
check_hermetic() {
  local real_home stamp found
  real_home=$(cat "$ROOT/real-home")
  stamp=$ROOT/run.stamp
  [ -f "$stamp" ] || return 0
  local roots=("$SOURCE_DIR")
  for d in .wine .local .config .cache Documents Desktop Downloads Music Pictures Videos Templates; do
    [ -e "$real_home/$d" ] && roots+=("$real_home/$d")
  done
  found=$(find "${roots[@]}" -xdev \
            \( -path "$BUILD_DIR" -o -path "$SOURCE_DIR/.git" -o -path "$SOURCE_DIR/build*" \
               -o -path "${CORVANE_DEPS:-/var/cache/corvane-deps}" \) -prune \
            -o -newer "$stamp" -print 2>/dev/null | head -n 20) || true
  if [ -n "$found" ]; then
    log "files outside the build tree changed during the test run:"
    printf '  %s\n' $found >&2
    return 1
  fi
  log "no file outside the build tree changed"
}

# The session's wineserver (started now or before) on CORVANE_WINE_CPUS.
pin_server() {
  [ -n "${CORVANE_WINE_CPUS:-}" ] || return 0
  local pid
  for pid in $(pgrep -x "$(basename "$WINESERVER")" || true); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$PREFIX"; then
      taskset -a -p -c "$CORVANE_WINE_CPUS" "$pid" >/dev/null
    fi
  done
}

stop_session() {
  local rc=0
  check_hermetic || rc=1
  "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
  if alive "$ROOT/xvfb.pid"; then
    kill "$(cat "$ROOT/xvfb.pid")" 2>/dev/null || true
  fi
  rm -f "$ROOT/xvfb.pid" "$ROOT/display" "$ROOT/run.stamp"
  return $rc
}

case "$CMD" in
  start)
    start_session
    pin_server
    touch "$ROOT/run.stamp" ;;
  stop) stop_session ;;
  run)
    start_session
    pin_server
    if [ -n "${CORVANE_WINE_CPUS:-}" ]; then
      set -- taskset -c "$CORVANE_WINE_CPUS" "$WINE" "$@"
    else
      set -- "$WINE" "$@"
    fi
    # Wine's background programs that a program starts (the desktop's
    # explorer) inherit its standard error and can outlive it by minutes:
    # its own goes through a file, so the caller's pipe ends with it.
    err=$(mktemp "$ROOT/stderr.XXXXXX")
    rc=0
    "$@" 2>"$err" || rc=$?
    cat "$err" >&2
    rm -f "$err"
    exit "$rc" ;;
  service)
    start_session
    # net start fails for a service that runs already, and gives up waiting
    # for one that starts slowly on a loaded machine: the state decides,
    # given a minute, with a second start half-way.
    for _start in 1 2; do
      "$WINE" net start "$1" </dev/null 9>&- || true
      for _ in $(seq 30); do
        "$WINE" sc query "$1" </dev/null 9>&- | grep -Eq 'STATE +: +4 ' && exit 0
        sleep 1
      done
    done
    log "the service $1 does not run"; exit 1 ;;
  screenshot)
    # The caller cannot wait for this process (Wine starts it and lets go):
    # it waits for the picture, or for "<name>.png.failed" when none comes.
    out="$SHOTS/$1.png"
    rm -f "$out.failed"
    failed() { log "$1"; rm -f "$out.tmp"; : >"$out.failed"; exit "$2"; }
    [ -s "$ROOT/display" ] || failed "no session running" 1
    crop=()
    if [ -n "${2:-}" ]; then
      [[ $2 =~ ^[0-9]+x[0-9]+\+[0-9]+\+[0-9]+$ ]] || failed "bad area $2" 2
      crop=(-crop "$2" +repage)
    fi
    xwd -root -silent -display ":$(cat "$ROOT/display")" | /usr/bin/convert xwd:- "${crop[@]}" "png24:$out.tmp" ||
      failed "no picture of the screen" 1
    mv -f "$out.tmp" "$out" ;;
  *) log "unknown command $CMD"; exit 2 ;;
esac
