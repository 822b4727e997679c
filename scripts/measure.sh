#!/usr/bin/env bash
# Measures the desktop program against the local station, in its own X server and session
# bus, and prints every figure as minimum, median and maximum of at least three runs beside
# its target:
#   - start: process start to the main window mapped;
#   - song start: MPRIS Next to the song's audio request reaching the station, every
#     request delayed 50 ms;
#   - CPU: the program playing a 128 kbps MP3 with the window and the desktop lyrics shown
#     (a new lyric line every 2 s) against `mpv --no-config --no-video --ao=null` playing
#     the same stream at the same time, over the same three windows (/proc/PID/task/*/stat);
#   - the GUI thread's CPU and wake-ups per second with nothing playing, paused, playing
#     with everything shown, and playing with the window hidden by the hot key; beside the
#     playing figure, at the same time, a bare Qt Widgets program that only repaints what
#     the radio repaints while it plays (tools/measure/QtFloor.cpp), as this machine's floor;
#   - resident memory and open files over many short songs.
# Warns loudly when the load average is above one core before it starts. Takes about five
# minutes with the defaults, about a minute and a half with --quick.
#
#   scripts/measure.sh [--build DIR] [--quick] [--only LIST] [--profile DIR]
#                      [--cpu-seconds N] [--state-seconds N] [--songs N] [--starts N]
#                      [--song-starts N] [--delay-ms N]
#
# --build DIR        build folder (default: build); the program, the station and the demo
#                    catalogues are built there first
# --quick            short windows and fewer runs (5 s CPU windows, 2 s state windows,
#                    3 starts, 3 song starts, 60 songs): for a quick look, not a verdict
# --only LIST        some of start,song,session,memory (default: all)
# --profile DIR      perf record the program in each GUI-thread state; the main thread's
#                    hottest symbols go to DIR/STATE.txt (the sampling adds a little CPU)
# --cpu-seconds N    each of the three side-by-side CPU windows (default 20)
# --state-seconds N  each of the three windows per GUI-thread state (default 5)
# --songs N          short songs of the memory figure (default 350)
# --starts N, --song-starts N, --delay-ms N   (5, 5, 50), see tools/measure/measure.py
# Exit status: 0 when every figure is within its target, 3 when one is over, 1 on failure.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
pass=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$2"; shift 2 ;;
        --quick) pass+=("$1"); shift ;;
        --cpu-seconds|--state-seconds|--songs|--starts|--song-starts|--delay-ms|--only|--profile)
            pass+=("$1" "$2"); shift 2 ;;
        -h|--help) sed -n '2,32p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "measure.sh: unknown argument $1" >&2; exit 1 ;;
    esac
done

# stdout carries only the table
scripts/install-deps.sh >&2
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target sorvane sorvane-station sorvane_demo_catalogue sorvane_qt_floor >&2

exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    python3 tools/measure/measure.py --bin "$build/bin" \
    --demo-catalogue "$build/share/sorvane/demo" --short-catalogue "$build/share/sorvane/short" \
    "${pass[@]}"
