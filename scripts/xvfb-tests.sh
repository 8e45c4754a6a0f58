#!/bin/sh
# Runs test programs on a private virtual X server (CTest's qGlEngine.UnderXvfb):
#   sh scripts/xvfb-tests.sh <width>x<height>x<depth> <program> [<arg>...] [--and <program> [<arg>...]]...
# The server picks a free display number itself (-displayfd), so parallel runs
# never race for one. A server that does not start, a display that cannot be
# opened or any failing program fails the run. The programs see
# Q_TEST_XVFB_SCREEN=<width>x<height>, and never Q_SKIP_WITHOUT_GL (a test
# that finds no window system here fails, whatever the caller asked).
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 <width>x<height>x<depth> <program> [<arg>...] [--and <program> [<arg>...]]..." >&2
  exit 2
fi
screen=$1
shift
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi

work=$(mktemp -d)
server=
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 1' INT TERM

# -noreset: a server resetting after its last client leaves refuses the next
# program (or test) that connects during the reset.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" 2>"$work/server.log" &
server=$!
# The server writes its display number once it takes connections.
tries=0
while ! grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    tail -n 5 "$work/server.log" >&2
    server=
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ]; then
    echo "Xvfb gave no display within 60 s" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
if ! xdpyinfo >/dev/null 2>"$work/open.log"; then
  echo "the display $DISPLAY cannot be opened:" >&2
  cat "$work/open.log" >&2
  exit 1
fi

unset SDL_VIDEODRIVER WAYLAND_DISPLAY Q_SKIP_WITHOUT_GL
Q_TEST_XVFB_SCREEN=${screen%x*}
export Q_TEST_XVFB_SCREEN

# Each program with its arguments, in turn; the run fails if any fails.
status=0
run() {
  "$@" || status=1
}
set -- "$@" --and
program=
for word in "$@"; do
  if [ "$word" = "--and" ]; then
    if [ -n "$program" ]; then
      eval "run $program"
    fi
    program=
  else
    quoted=$(printf "'%s'" "$(printf %s "$word" | sed "s/'/'\\\\''/g")")
    program="$program $quoted"
  fi
done
exit $status
