#!/bin/sh
# Runs Ostrel on the bundled sample messages: the window when there is a display, otherwise the
# command-line conversion of the samples and a hint on how to see the window.
set -eu
build_dir=${1:-build}
cd "$(dirname "$0")/.."

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    # Chromium's sandbox refuses to run as root; the preview runs with scripts off either way.
    export QTWEBENGINE_DISABLE_SANDBOX=1
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}"
  fi
  exec "$build_dir/app/window/ostrel" samples/*.eml
fi

echo "No display: the Ostrel window needs one. Run it under a virtual display with: xvfb-run -a make run"
echo "Without a display, here is the command-line conversion of samples/ instead:"
echo
"$build_dir/cli/ostrel-cli" inspect samples/*.eml
out=$(mktemp -d)
"$build_dir/cli/ostrel-cli" export all --out "$out" samples/*.eml
echo
echo "Converted into $out:"
ls -l "$out"
