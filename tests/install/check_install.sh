#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a built Giftkeeper into a scratch folder and packages it, and checks what a desktop
# gets from either: exactly the expected files; a menu entry and metadata that validate and
# point at each other and at the icon; icons as large as their folders say; a manual page, a
# copyright file and a changelog of this version; a program that the menu entry starts in the
# home folder; and a package that depends on the libraries and the fonts the window needs and
# that lintian, Debian's package checker, finds nothing to report on.
#
#     check_install.sh <build folder> <expected files> <version>
set -euo pipefail
build=$1
expected=$2
version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "check_install: $*" >&2
    exit 1
}

root=$scratch/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/installed"
diff -u "$expected" "$scratch/installed" || fail "installed files differ from $expected"

entry=$(ls "$root"/usr/share/applications/*.desktop)
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
app_id=$(basename "$entry" .desktop)
desktop-file-validate "$entry" || fail "$entry does not validate"
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log" >&2; fail "$metainfo does not validate"; }
[ "$(basename "$metainfo" .metainfo.xml)" = "$app_id" ] || fail "metadata not named $app_id"
grep -q "<id>$app_id</id>" "$metainfo" || fail "metadata id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metadata does not launch $app_id.desktop"
grep -qx "Icon=$app_id" "$entry" || fail "menu entry's icon is not $app_id"
grep -qx "Name=Giftkeeper" "$entry" || fail "menu entry is not named Giftkeeper"
grep -qx "MimeType=text/vcard;text/x-vcard;text/csv;" "$entry" ||
    fail "menu entry does not open vCard and CSV files"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metadata does not release $version"

documentation=$root/usr/share/doc/giftkeeper
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$documentation/copyright" || fail "copyright file is not in Debian's machine-readable format"
latest=$(zcat "$documentation/changelog.gz" | sed -n 1p)
[[ "$latest" == "giftkeeper ($version) "* ]] || fail "changelog does not begin with $version: $latest"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" ||
    fail "metadata does not give the licence"

# A PNG gives its width and height as big-endian words at byte 16.
for icon in "$root"/usr/share/icons/hicolor/*/apps/*.png; do
    folder=$(basename "$(dirname "$(dirname "$icon")")")
    size=$(od -An -tu1 -j16 -N8 "$icon" |
        awk '{ printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }')
    [ "$size" = "$folder" ] || fail "$icon is $size"
done

# Started as the menu starts it, from anywhere, the installed program stays open and keeps its
# list in the home folder. The entry's command line, its backslashes unescaped as the desktop
# reads a value and given no file for %F, needs no unquoting beyond the shell's.
home=$scratch/home
elsewhere=$scratch/elsewhere
mkdir "$home" "$elsewhere"
command=$(sed -n 's/^Exec=//p' "$entry" | sed 's/\\\\/\\/g; s/ %F$//')
(cd "$elsewhere" && HOME=$home PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen \
    exec bash -c "$command") >"$scratch/run.log" 2>&1 &
program=$!
# A loaded machine may take a while to start it; the list appears once the window has loaded.
for _ in $(seq 300); do
    [ -f "$home/Phone.Dat" ] && break
    kill -0 $program 2>/dev/null || break
    sleep 0.1
done
sleep 0.5
if ! kill $program 2>/dev/null; then
    status=0
    wait $program || status=$?
    cat "$scratch/run.log" >&2
    fail "the installed program ended by itself with $status"
fi
wait $program || true
[ -f "$home/Phone.Dat" ] || fail "the program started from the menu kept no list in the home folder"
[ -z "$(ls -A "$elsewhere")" ] || fail "the program started from the menu wrote outside the home folder"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
package=$(ls "$scratch"/package/*.deb)
dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort >"$scratch/packaged"
diff -u "$expected" "$scratch/packaged" || fail "packaged files differ from $expected"
[ "$(dpkg-deb -f "$package" Package)" = giftkeeper ] || fail "package is not named giftkeeper"
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$package" Depends)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libstdc++6 fonts-comic-neue \
    fonts-ebgaramond-extra; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "package does not depend on $needed: $depends"
done
# The boxes' buttons in the desktop's language.
recommends=$(dpkg-deb -f "$package" Recommends)
[[ ", $recommends," == *", qt6-translations-l10n,"* ]] ||
    fail "package does not recommend qt6-translations-l10n: $recommends"

# Lintian says when it runs as root, as the check does in CI; that is no finding of the package.
status=0
lintian --fail-on error,warning "$package" >"$scratch/lintian.log" 2>&1 || status=$?
grep -vx 'running with root privileges is not recommended!' "$scratch/lintian.log" >"$scratch/findings" || true
if [ $status -ne 0 ] || [ -s "$scratch/findings" ]; then
    cat "$scratch/findings" >&2
    fail "lintian reports on the package (status $status)"
fi
