#!/bin/sh
# Runs a test program on the X display that ctest handed it: scripts/test starts one virtual X server
# per test slot and names them in a resource file ("display", id = the display number), so GUI tests
# can run side by side without sharing a screen, a pointer or a window manager.
case "${CTEST_RESOURCE_GROUP_0_DISPLAY:-}" in
  id:*)
    n=${CTEST_RESOURCE_GROUP_0_DISPLAY#id:}
    DISPLAY=":${n%%,*}"
    export DISPLAY
    ;;
esac
# A runtime folder of its own: the single-instance and signed-in-account locks live there, and two
# tests signing in as the same user side by side (or another checkout's tests on this machine) would
# otherwise find each other's lock and refuse to start.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/velmo-test-run.XXXXXX") || exit 1
XDG_RUNTIME_DIR=$runtime
export XDG_RUNTIME_DIR
"$@"
status=$?
rm -rf "$runtime"
exit $status
