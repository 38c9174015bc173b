#!/bin/sh
# Takes the window's screenshots under a virtual X display: the window with a multipart HTML message
# and its rendered preview, at 724 x 470 and maximised. The PNG files land beside the test program:
#   <build>/tests/app/window/ostrel_window.png and ostrel_window_maximised.png
# Usage: app/window/screenshot.sh [build-folder]   (default: build)
set -eu
build_dir=${1:-build}
test_program="$build_dir/tests/app/window/ostrel_window_tests"
[ -x "$test_program" ] || { echo "Build first: $test_program is missing" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
export OSTREL_SCREENSHOT_DIR="$(cd "$(dirname "$test_program")" && pwd)"
exec xvfb-run -a -s "-screen 0 1280x800x24" "$test_program" --gtest_filter='*Screenshot*'
