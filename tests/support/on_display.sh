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
exec "$@"
