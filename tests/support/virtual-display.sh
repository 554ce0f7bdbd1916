#!/bin/bash
# Runs a command on a virtual X display of its own (Xvfb, one screen of 1280 x 1024 x 24) and
# exits with the command's status. Xvfb picks the first free display number itself and
# writes it once it accepts clients (-displayfd), so runs started at the same moment never
# race for a number, and nothing is written to a temporary folder that would need removing
# afterwards. Local clients connect without a cookie (no -auth), as on a test machine only
# the tests use the display. -noreset: by default the server resets when its last client
# leaves, and refuses connections meanwhile; the program's display probe is such a last
# client, and its window's connection came in during the reset now and then (SDL: "x11 not
# available"). Status 125: the display could not be started.
set -u

if [ $# -eq 0 ]; then
    echo "usage: virtual-display.sh COMMAND [ARGUMENT...]" >&2
    exit 125
fi
if ! command -v Xvfb >/dev/null; then
    echo "virtual-display.sh: Xvfb is not installed" >&2
    exit 125
fi

coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null; }
xvfb_pid=$XVFB_PID
from_xvfb=${XVFB[0]}
stop_xvfb() {
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
}
trap stop_xvfb EXIT
# A signal to this script still stops the server.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

if ! read -r -t 30 number <&"$from_xvfb" || [ -z "$number" ]; then
    echo "virtual-display.sh: Xvfb did not start" >&2
    exit 125
fi
DISPLAY=":$number" "$@"
