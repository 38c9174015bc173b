#!/bin/sh
# Runs Ostrel on the bundled sample messages.
set -eu
build_dir=${1:-build}
cd "$(dirname "$0")/.."
exec "$build_dir/cli/ostrel-cli" inspect samples/*.eml
