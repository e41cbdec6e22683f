#!/bin/sh
# Takes the screenshots of the kit's Qt backend: runs the smoke test of the kit's test
# program on an X server of its own (xvfb-run) and lists the pictures it saved, which
# are to be looked at before a change to a window is called done.
# Usage: tools/kit_qt/screenshots.sh [build folder, default build/release]
set -e
cd "$(dirname "$0")/../.."
build="${1:-build/release}"
cmake --build "$build" --target kit_qt_xvfb_smoke kit_stub -j 5
QT_QPA_PLATFORM=xcb KIT_BACKEND=qt xvfb-run -a -s "-screen 0 1280x1024x24" "$build/kit/qt/kit_qt_xvfb_smoke"
ls -l "$build/screenshots/"*.png
