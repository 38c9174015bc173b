#!/bin/sh
# deb_package_test.sh BUILD_DIR SOURCE_DIR VERSION
# Builds the Debian package from the build (what `make package` does, into a scratch folder) and
# checks it: its name, the dependencies dpkg-shlibdeps found, its files; then unpacks it into a
# scratch root (dpkg -x) and runs the packaged programs there against this machine's libraries:
# both --version, and ostrel-cli converting a sample to PDF. As root with apt, `apt-get install
# --simulate` resolves the package's dependencies against the configured Debian archive.
# Installing it into a fresh Debian 12 is `make test-deb-chroot` (debootstrap; heavy, not in
# `make test`). Exit 77 (a skip for CTest) names what is missing.
set -eu
build=$1 source=$2 version=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }
# Every step that can take long runs with a time limit, so the test fails rather than hangs.
limit() { seconds=$1; shift; timeout --kill-after=10 "$seconds" "$@"; }
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing (Debian dpkg-dev and cmake build the package)"
done
[ -f "$build/CPackConfig.cmake" ] || skip "the build has no CPack configuration"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
limit 420 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$scratch/out/ostrel_${version}_amd64.deb
[ -f "$deb" ] || fail "no $deb; cpack wrote: $(ls "$scratch/out")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libc6 libstdc++6 libqt6core6 libqt6webenginecore6 libqt6webenginecore6-bin; do
  echo "$depends" | grep -q "\\b$package\\b" || fail "the package does not depend on $package"
done
dpkg-deb -c "$deb" >"$scratch/contents.txt"
# Folders 0755, files 0644 or 0755, whatever the umask of the build (package_modes_test.sh tries two).
bad_modes=$(awk '($1 ~ /^d/ && $1 != "drwxr-xr-x") || ($1 ~ /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x")' \
            "$scratch/contents.txt")
[ -z "$bad_modes" ] || fail "entries of the package with other modes: $bad_modes"
for file in ./usr/bin/ostrel-cli ./usr/share/ostrel/license.txt ./usr/share/ostrel/Languages/German.lang.txt \
            ./usr/share/man/man1/ostrel-cli.1; do
  grep -q " $file\$" "$scratch/contents.txt" || fail "the package has no $file"
done
has_window=false
if grep -q " ./usr/bin/ostrel\$" "$scratch/contents.txt"; then
  has_window=true
  for file in ./usr/share/applications/ostrel.desktop ./usr/share/metainfo/com.brimlow.ostrel.metainfo.xml \
              ./usr/share/icons/hicolor/256x256/apps/ostrel.png; do
    grep -q " $file\$" "$scratch/contents.txt" || fail "the package has no $file"
  done
fi

root=$scratch/root
dpkg -x "$deb" "$root"
[ "$(limit 30 "$root/usr/bin/ostrel-cli" --version | head -n 1)" = "ostrel-cli $version" ] || fail "packaged ostrel-cli --version"
if $has_window; then
  [ "$(limit 30 "$root/usr/bin/ostrel" --version | head -n 1)" = "ostrel $version" ] || fail "packaged ostrel --version"
  (cd "$scratch" && limit 180 "$root/usr/bin/ostrel-cli" export pdf --out "$scratch/pdf" "$source/samples/with-attachment.eml") \
    >"$scratch/pdf.log" 2>&1 || { cat "$scratch/pdf.log"; fail "packaged ostrel-cli export pdf"; }
  [ "$(head -c 5 "$scratch/pdf/with-attachment.pdf")" = "%PDF-" ] || fail "packaged export pdf wrote no PDF"
fi

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  limit 120 apt-get install --simulate --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log"; fail "apt-get cannot resolve the package's dependencies"; }
  grep -q "^Inst ostrel " "$scratch/apt.log" || { cat "$scratch/apt.log"; fail "apt-get would not install ostrel"; }
else
  echo "note: not root or no apt-get: the dependencies were not resolved against the archive"
fi
echo "package $(basename "$deb") is as expected"
