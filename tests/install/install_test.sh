#!/bin/sh
# install_test.sh BUILD_DIR SOURCE_DIR VERSION
# Installs the build into a scratch prefix (cmake --install) and checks what a desktop sees there:
# the layout, both programs' --version, the installed ostrel-cli converting the samples (PDF
# included), the desktop entry and AppStream file through their validators, the man pages, and the
# file association through xdg-mime and gio. Exit 77 (a skip for CTest) names what is missing.
set -eu
build=$1 source=$2 version=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }
# Every step that can take long runs with a time limit, so the test fails rather than hangs.
limit() { seconds=$1; shift; timeout --kill-after=10 "$seconds" "$@"; }

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; fail "cmake --install"; }

for file in bin/ostrel-cli share/ostrel/license.txt share/ostrel/Languages/LanguageCodes.csv \
            share/ostrel/Languages/German.lang.txt share/man/man1/ostrel-cli.1; do
  [ -f "$prefix/$file" ] || fail "the installed tree has no $file"
done

[ "$(limit 30 "$prefix/bin/ostrel-cli" --version | head -n 1)" = "ostrel-cli $version" ] ||
  fail "ostrel-cli --version: $("$prefix/bin/ostrel-cli" --version)"

# The installed ostrel-cli on the samples, run from elsewhere: nothing may land beside the program.
cd "$scratch"
limit 120 "$prefix/bin/ostrel-cli" inspect "$source/samples" >"$scratch/inspect.txt" || fail "ostrel-cli inspect"
grep -q "with-attachment.eml" "$scratch/inspect.txt" || fail "inspect does not list with-attachment.eml"
limit 120 "$prefix/bin/ostrel-cli" export all --out "$scratch/out" "$source/samples" || fail "ostrel-cli export all"
[ -s "$scratch/out/plain-text.txt" ] && [ -f "$scratch/out/multipart-alternative.html" ] ||
  fail "export all wrote: $(ls "$scratch/out")"
for entry in "$prefix/bin"/*; do
  case "$(basename "$entry")" in ostrel|ostrel-cli) ;; *) fail "unexpected file beside the programs: $entry" ;; esac
done

# Man pages: each carries the program's own help.
grep -q "^Usage: ostrel-cli export" "$prefix/share/man/man1/ostrel-cli.1" ||
  fail "ostrel-cli.1 lacks the help of the export command"
if command -v groff >/dev/null 2>&1; then
  warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/ostrel-cli.1" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about ostrel-cli.1: $warnings"
fi

[ -x "$prefix/bin/ostrel" ] || { echo "The build has no window (ostrel); its files were not checked."; exit 0; }

[ "$(limit 30 "$prefix/bin/ostrel" --version | head -n 1)" = "ostrel $version" ] ||
  fail "ostrel --version: $("$prefix/bin/ostrel" --version)"
# PDF from the installed program, without a display.
limit 180 "$prefix/bin/ostrel-cli" export pdf --out "$scratch/pdf" "$source/samples/plain-text.eml" >"$scratch/pdf.log" 2>&1 ||
  { cat "$scratch/pdf.log"; fail "ostrel-cli export pdf"; }
[ "$(head -c 5 "$scratch/pdf/plain-text.pdf")" = "%PDF-" ] || fail "export pdf wrote no PDF"

for file in share/applications/ostrel.desktop share/metainfo/com.brimlow.ostrel.metainfo.xml \
            share/icons/hicolor/scalable/apps/ostrel.svg share/man/man1/ostrel.1; do
  [ -f "$prefix/$file" ] || fail "the installed tree has no $file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/ostrel.png
  [ -f "$icon" ] || fail "no $size px icon"
  # The PNG header gives width and height at bytes 16-23, big-endian.
  set -- $(od -An -tu1 -j16 -N8 "$icon")
  [ $(( ($1 << 24) + ($2 << 16) + ($3 << 8) + $4 )) -eq "$size" ] && [ $(( ($5 << 24) + ($6 << 16) + ($7 << 8) + $8 )) -eq "$size" ] ||
    fail "$icon is not $size x $size"
done

command -v desktop-file-validate >/dev/null 2>&1 ||
  skip "desktop-file-validate is missing (Debian desktop-file-utils; scripts/install-deps.sh installs it)"
command -v appstreamcli >/dev/null 2>&1 || skip "appstreamcli is missing (Debian appstream)"
desktop-file-validate "$prefix/share/applications/ostrel.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/com.brimlow.ostrel.metainfo.xml" || fail "appstreamcli validate"

# The association as a desktop without other mail programs sees it: only the scratch prefix's
# applications, and a fresh user.
command -v xdg-mime >/dev/null 2>&1 || skip "xdg-mime is missing (Debian xdg-utils)"
command -v update-desktop-database >/dev/null 2>&1 || skip "update-desktop-database is missing (desktop-file-utils)"
update-desktop-database "$prefix/share/applications"
export XDG_DATA_DIRS="$prefix/share" XDG_DATA_HOME="$scratch/home/.local/share" XDG_CONFIG_HOME="$scratch/home/.config"
export XDG_CONFIG_DIRS="$scratch/etc/xdg" HOME="$scratch/home"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID 2>/dev/null || true
mkdir -p "$HOME"
for type in message/rfc822 application/vnd.ms-outlook application/mbox application/vnd.ms-tnef; do
  [ "$(xdg-mime query default "$type")" = "ostrel.desktop" ] || fail "xdg-mime query default $type: $(xdg-mime query default "$type")"
done
# gio keeps its own view of the defaults; shown for the log, not judged here.
if command -v gio >/dev/null 2>&1; then
  echo "gio mime message/rfc822: $(gio mime message/rfc822 2>&1 | tr '\n' ' ')"
fi
[ "$(xdg-mime query filetype "$source/samples/plain-text.eml")" = "message/rfc822" ] ||
  echo "note: this machine's shared MIME database does not name .eml message/rfc822"
echo "installed layout, programs, desktop entry, metainfo and association are as expected"
