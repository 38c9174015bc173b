#!/bin/sh
# package_modes_test.sh SOURCE_DIR
# The modes of a Debian package built with Ostrel's package settings (desktop/package_modes.cmake)
# under the umasks 002 and 077: every folder 0755, every file 0644 or 0755. A small project of a
# few files stands in for the program (the whole package is checked by deb_package_test.sh), so
# this runs in seconds. Exit 77 (a skip for CTest) when cpack or dpkg-deb is missing.
set -eu
source=$1

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }
for tool in cmake cpack dpkg-deb; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing (Debian cmake and dpkg build the package)"
done

scratch=$(mktemp -d)
trap 'chmod -R u+rwx "$scratch"; rm -rf "$scratch"' EXIT

for mask in 002 077; do
  work=$scratch/$mask
  (
    umask "$mask"
    mkdir -p "$work/project/langs/sub" "$work/build"
    cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.19)
project(modes_probe VERSION 1.0 LANGUAGES NONE)
install(FILES data.txt DESTINATION share/probe/deep/er)
install(PROGRAMS tool.sh DESTINATION bin)
install(DIRECTORY langs/ DESTINATION share/probe/langs)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME modes-probe)
set(CPACK_PACKAGE_CONTACT "probe <probe@example.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include($source/desktop/package_modes.cmake)
include(CPack)
CMAKE
    echo data >"$work/project/data.txt"
    printf '#!/bin/sh\necho tool\n' >"$work/project/tool.sh"
    chmod u+x "$work/project/tool.sh"
    echo text >"$work/project/langs/a.txt"
    echo text >"$work/project/langs/sub/b.txt"
    cd "$work/build"
    cmake "$work/project" >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; exit 1; }
    cpack -G DEB >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
  ) || fail "building the probe package under umask $mask"
  deb=$(ls "$work"/build/*.deb)
  dpkg-deb -c "$deb" >"$work/contents.txt"
  # dpkg-deb -c: "drwxr-xr-x root/root 0 2026-01-01 00:00 ./usr/" (the owner is root/root too).
  bad=$(awk '
    $1 ~ /^d/ && $1 != "drwxr-xr-x" { print }
    $1 ~ /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" { print }
    $2 != "root/root" { print }' "$work/contents.txt")
  [ -z "$bad" ] || { cat "$work/contents.txt"; fail "entries with other modes under umask $mask: $bad"; }
  grep -q -- '-rwxr-xr-x .* ./usr/bin/tool.sh$' "$work/contents.txt" || fail "tool.sh is not 0755 under umask $mask"
  grep -q -- '-rw-r--r-- .* ./usr/share/probe/langs/sub/b.txt$' "$work/contents.txt" ||
    fail "langs/sub/b.txt is not 0644 under umask $mask"
  echo "umask $mask: $(grep -c . "$work/contents.txt") entries, folders 0755, files 0644/0755"
done
