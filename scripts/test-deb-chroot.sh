#!/bin/sh
# test-deb-chroot.sh BUILD_DIR [CHROOT_DIR]
# Installs the Debian package of BUILD_DIR into a fresh Debian 12 (bookworm) made with debootstrap,
# then runs there: ostrel-cli --version, ostrel --version, ostrel-cli export pdf on a sample, the
# desktop entry through xdg-mime, and ostrel opening a message file on the offscreen platform.
# Needs root, debootstrap and network; the chroot (a few hundred MB) is kept in CHROOT_DIR
# (build-chroot/) for the next run, which then only reinstalls the package.
set -eu
build=$1
chroot_dir=${2:-build-chroot}
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$build/ostrel_${version}_amd64.deb
[ -f "$deb" ] || { echo "No $deb: run 'make package' first." >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "test-deb-chroot needs root (debootstrap and chroot)." >&2; exit 1; }
command -v debootstrap >/dev/null 2>&1 || apt-get install -y --no-install-recommends debootstrap

if [ ! -x "$chroot_dir/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$chroot_dir" http://deb.debian.org/debian
fi
mount_points="proc sys dev"
cleanup() { for point in $mount_points; do umount -l "$chroot_dir/$point" 2>/dev/null || true; done; }
trap cleanup EXIT
mount -t proc proc "$chroot_dir/proc"
mount -t sysfs sys "$chroot_dir/sys"
mount --bind /dev "$chroot_dir/dev"

cp "$deb" "$chroot_dir/tmp/ostrel.deb"
cp samples/with-attachment.eml "$chroot_dir/tmp/mail.eml"
chroot "$chroot_dir" /bin/sh -eu <<'INSIDE'
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 HOME=/root
apt-get update -q
apt-get install -y -q --no-install-recommends /tmp/ostrel.deb xdg-utils
ostrel-cli --version
ostrel --version
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
rm -rf /tmp/pdf && ostrel-cli export pdf --out /tmp/pdf /tmp/mail.eml && head -c 5 /tmp/pdf/mail.pdf && echo
test "$(xdg-mime query default message/rfc822)" = ostrel.desktop
# Opening a file: the window starts with it and keeps running; it is stopped after ten seconds.
status=0; timeout 10 ostrel /tmp/mail.eml || status=$?
test "$status" -eq 124
test -f /root/.local/share/Brimlow/Ostrel/settings.ini || ls -la /root/.local/share/Brimlow/Ostrel/
echo "ostrel $(dpkg-query -W -f='${Version}' ostrel) installs and runs on a fresh Debian 12"
INSIDE
