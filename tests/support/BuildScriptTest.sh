#!/usr/bin/env bash
# scripts/build on a small project of its own: a clean build prints its progress
# on standard error and only its folder on standard output; a compile error is
# shown, and the build says that it failed and in which file, and exits non-zero.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cp "$script" "$work/scripts/build"
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(BuildScriptProbe CXX)
add_executable(good good.cpp)
if(EXISTS ${CMAKE_SOURCE_DIR}/bad.cpp)
  add_executable(bad bad.cpp)
endif()
CMAKE
echo 'int main() { return 0; }' >"$work/good.cpp"
unset QUILLON_SANITIZE
export QUILLON_BUILD_JOBS=2

fail() { echo "BuildScriptTest: $*" >&2; exit 1; }

out=$("$work/scripts/build" 2>"$work/err") || fail "a clean build failed: $(cat "$work/err")"
[ "$out" = build ] || fail "standard output was '$out', not the build folder"
grep -q '\[[0-9]*/[0-9]*\] .*good.cpp' "$work/err" || fail "no progress shown: $(cat "$work/err")"

echo 'int main() { return missing_name; }' >"$work/bad.cpp"
if out=$("$work/scripts/build" 2>"$work/err"); then
  fail "a build with a compile error succeeded"
fi
[ -z "$out" ] || fail "a failed build printed '$out' as its folder"
grep -q "bad.cpp:1:.*error" "$work/err" || fail "the compiler's error was not shown: $(cat "$work/err")"
grep -q "FAILED\." "$work/err" || fail "the build did not say that it failed"
grep -A1 "Failed targets:" "$work/err" | grep -q "bad.cpp" || fail "the failed target was not named"
echo "scripts/build shows progress and errors, and names what failed."
