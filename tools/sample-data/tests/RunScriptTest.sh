#!/usr/bin/env bash
# scripts/run-quillon against the real simulated handset, with a stand-in for
# the program that notes what it was given (arguments, environment, the
# settings file and whether the handset's device is there) and ends with a code
# of its own: the home of its own, the port map, the VNC mode without a
# display, the handset ended with the program, the exit code passed on, and a
# second start while a session runs.
#   RunScriptTest.sh RUN_QUILLON QUILLON_HANDSET
set -euo pipefail
script=$1
handset=$2
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

build="$work/build"
mkdir -p "$build/bin"
ln -s "$handset" "$build/bin/quillon-handset"
cat >"$build/bin/Quillon" <<'EOF'
#!/usr/bin/env bash
out="$RUN_TEST_OUT"
printf '%s\n' "$@" >"$out/args"
env | grep -E '^(XDG_[A-Z_]+|QUILLON_INSTANCE_[A-Z]+|QT_FONT_DPI)=' | sort >"$out/env"
cp "$XDG_CONFIG_HOME/Velmora/Velmora Quillon.conf" "$out/settings" 2>/dev/null || true
device=$(sed -n 's/^COM9=text:"\(.*\)"$/\1/p' "$out/settings" 2>/dev/null)
[ -n "$device" ] && [ -e "$device" ] && echo "$device" >"$out/device"
exit 3
EOF
chmod +x "$build/bin/Quillon"
home="$build/run-home"

run() {  # run NAME [env assignments...]: the script's output and code in $work/NAME.*
  local name=$1
  shift
  mkdir -p "$work/$name"
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY RUN_TEST_OUT="$work/$name" "$@" bash "$script" "$build" --extra \
    >"$work/$name.out" 2>&1 || status=$?
  echo "$status" >"$work/$name.code"
}

# ---- no display: VNC on 127.0.0.1, the home's folders, the port map, the code passed on
run novnc QUILLON_VNC_PORT=5977
[ "$(cat "$work/novnc.code")" = 3 ] || fail "the program's exit code is passed on (got $(cat "$work/novnc.code"))"
grep -qx -- '-platform' "$work/novnc/args" || fail "VNC platform without a display"
grep -qx -- 'vnc:size=1280x800:addr=127.0.0.1:port=5977' "$work/novnc/args" || fail "VNC on 127.0.0.1 at the port asked for"
grep -qx -- '--extra' "$work/novnc/args" || fail "the caller's arguments reach the program"
grep -q 'vnc://127.0.0.1:5977' "$work/novnc.out" || fail "the address to open is printed"
grep -q 'no display' "$work/novnc.out" || fail "the missing display is told"
grep -qx "XDG_CONFIG_HOME=$home/config" "$work/novnc/env" || fail "settings in the home"
grep -qx "XDG_DATA_HOME=$home/data" "$work/novnc/env" || fail "the PC store in the home"
grep -qx "QUILLON_INSTANCE_LOCK=$home/instance.lock" "$work/novnc/env" || fail "a lock of the home's own"
grep -qx 'CommPort=int:9' "$work/novnc/settings" || fail "COM9 is the program's port"
[ -s "$work/novnc/device" ] || fail "the handset's device is there while the program runs"
[ -e "$home/data/Velmora/Quillon/PIM.db" ] || fail "the PC store was seeded"
device=$(cat "$work/novnc/device" 2>/dev/null || echo none)
[ ! -e "$device" ] || fail "the handset ended with the program (its device link is gone)"
[ ! -e "$home/handset-control" ] || fail "the control FIFO is removed"

# ---- a display: the program's own platform
run display DISPLAY=:97
grep -qx -- '-platform' "$work/display/args" && fail "no VNC with a display"
[ "$(cat "$work/display.code")" = 3 ] || fail "the exit code with a display"

# ---- a session running from the same home: only the program starts
exec {held}>"$home/run.lock"
flock -n "$held" || fail "the test takes the session's lock"
rm -f "$home/handset.out"
run second
exec {held}>&-
grep -q 'already runs' "$work/second.out" || fail "a second start says a session runs"
grep -qx -- 'offscreen' "$work/second/args" || fail "the second start needs no VNC server of its own"
[ ! -e "$home/handset.out" ] || fail "no second handset"

if [ "$failures" -gt 0 ]; then
  echo "RunScriptTest: $failures check(s) failed" >&2
  for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done >&2
  exit 1
fi
echo "RunScriptTest: all checks passed"
