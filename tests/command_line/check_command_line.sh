#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program with command lines a user might type, with no display and no Qt
# platform chosen, each in an empty folder, and checks its exit status, a line of what it
# prints, the one line it complains with, and that it created nothing. Then that a failing
# standard output is reported, that the window without a display to open it on is refused in
# the program's own words, and that Qt's own options still reach Qt.
#
#     check_command_line.sh <program> <version>
set -euo pipefail
program=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "check_command_line: $*" >&2
    failures=$((failures + 1))
}

# Only what a login gives; no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM. A program that opens
# its window in place of answering is stopped after a while.
run() {  # run <folder> <arguments...>
    local folder=$1
    shift
    (cd "$folder" && exec env -i PATH=/usr/bin:/bin HOME="$scratch/home" \
        timeout -k 5 20 "$program" "$@")
}

usage_hint="Try 'giftkeeper --help' for more information."
licence="License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>."

# status | arguments | a whole line of standard output | the complaint on standard error
cases="
0|--help|Usage: giftkeeper [OPTION]... [FILE]...|
0|-h|The list is the file Phone.Dat in the folder giftkeeper is started from;|
0|--version|giftkeeper $version|
0|-V|$licence|
0|--help --bogus|Usage: giftkeeper [OPTION]... [FILE]...|
0|--version Phone.Dat|giftkeeper $version|
0|-platform offscreen --version|giftkeeper $version|
2|--bogus||giftkeeper: unrecognized option '--bogus'
2|--bogus --help||giftkeeper: unrecognized option '--bogus'
2|-x||giftkeeper: unrecognized option '-x'
2|-hV||giftkeeper: unrecognized option '-hV'
2|-||giftkeeper: extra operand '-'
2|Phone.Dat||giftkeeper: extra operand 'Phone.Dat'
2|-- --help||giftkeeper: extra operand '--help'
2|card.vcf other.csv||giftkeeper: extra operand 'card.vcf'
2|--export=csv card.vcf||giftkeeper: extra operand 'card.vcf'
2|--help=yes||giftkeeper: option '--help' doesn't allow an argument
2|-platform||giftkeeper: option '-platform' requires an argument
2|-platform=offscreen||giftkeeper: unrecognized option '-platform=offscreen'
2|--export=pdf||giftkeeper: invalid argument 'pdf' for '--export=pdf'; valid arguments are 'csv', 'vcard', 'vcard3' and 'html'
2|--export=CSV||giftkeeper: invalid argument 'CSV' for '--export=CSV'; valid arguments are 'csv', 'vcard', 'vcard3' and 'html'
2|--export||giftkeeper: option '--export' requires an argument
2|--export=csv --import=people.csv||giftkeeper: options '--export' and '--import' cannot be given together
2|--output=gifts.csv||giftkeeper: option '--output' needs '--export'
2|--import=people.csv --output=gifts.csv||giftkeeper: option '--output' needs '--export'
2|--dry-run||giftkeeper: option '--dry-run' needs '--import'
2|--import=||giftkeeper: option '--import' needs a file name
"
while IFS='|' read -r status arguments line complaint; do
    [ -n "$status" ] || continue
    folder=$(mktemp -d "$scratch/folder.XXXXXX")
    rm -rf "${scratch:?}/home" && mkdir "$scratch/home"
    actual=0
    # shellcheck disable=SC2086 # the arguments are words
    run "$folder" $arguments >"$scratch/out" 2>"$scratch/err" || actual=$?
    [ "$actual" = "$status" ] || fail "giftkeeper $arguments: status $actual, not $status"
    if [ -n "$line" ]; then
        grep -qxF -- "$line" "$scratch/out" || fail "giftkeeper $arguments: no line '$line'"
    else
        [ ! -s "$scratch/out" ] || fail "giftkeeper $arguments: printed $(head -c 200 "$scratch/out")"
    fi
    if [ -n "$complaint" ]; then
        printf '%s\n%s\n' "$complaint" "$usage_hint" | cmp -s - "$scratch/err" ||
            fail "giftkeeper $arguments: complained: $(cat "$scratch/err")"
    else
        [ ! -s "$scratch/err" ] || fail "giftkeeper $arguments: complained: $(cat "$scratch/err")"
    fi
    created=$(find "$folder" "$scratch/home" -mindepth 1)
    [ -z "$created" ] || fail "giftkeeper $arguments: created $created"
done <<<"$cases"

# An answer that cannot be written is a failure, not a success.
for arguments in --help --version; do
    actual=0
    run "$scratch" "$arguments" >/dev/full 2>"$scratch/err" || actual=$?
    [ "$actual" = 1 ] || fail "giftkeeper $arguments >/dev/full: status $actual, not 1"
    grep -qx 'giftkeeper: write error: No space left on device' "$scratch/err" ||
        fail "giftkeeper $arguments >/dev/full: complained: $(cat "$scratch/err")"
done

# The window without a display: none named, or one named that cannot be opened. Status 1, one
# line, not Qt's abort; nothing created.
no_display="giftkeeper: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)"
unused=99
while [ -e "/tmp/.X11-unix/X$unused" ]; do unused=$((unused + 1)); done
# status | variables | the one line on standard error
while IFS='|' read -r status variables complaint; do
    [ -n "$status" ] || continue
    folder=$(mktemp -d "$scratch/folder.XXXXXX")
    rm -rf "${scratch:?}/home" && mkdir "$scratch/home"
    actual=0
    # shellcheck disable=SC2086 # the variables are words
    (cd "$folder" && exec env -i PATH=/usr/bin:/bin HOME="$scratch/home" $variables \
        timeout -k 5 20 "$program") >"$scratch/out" 2>"$scratch/err" || actual=$?
    [ "$actual" = "$status" ] || fail "giftkeeper with ${variables:-no display}: status $actual, not $status"
    printf '%s\n' "$complaint" | cmp -s - "$scratch/err" ||
        fail "giftkeeper with ${variables:-no display}: complained: $(cat "$scratch/err")"
    [ ! -s "$scratch/out" ] || fail "giftkeeper with ${variables:-no display}: printed $(head -c 200 "$scratch/out")"
    created=$(find "$folder" -mindepth 1)
    [ -z "$created" ] || fail "giftkeeper with ${variables:-no display}: created $created"
done <<EOF_CASES
1||$no_display
1|DISPLAY= WAYLAND_DISPLAY=|$no_display
1|DISPLAY=:$unused|giftkeeper: cannot open the display named by DISPLAY=:$unused
1|WAYLAND_DISPLAY=$scratch/no-wayland XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR=$scratch|giftkeeper: cannot open the display named by WAYLAND_DISPLAY=$scratch/no-wayland
EOF_CASES

# Qt's options reach Qt: on the platform they name, with the style and direction they ask for,
# the window opens and keeps its list in the folder.
folder=$(mktemp -d "$scratch/window.XXXXXX")
mkdir -m 700 "$scratch/runtime"
(cd "$folder" && exec env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
    "$program" -platform offscreen --style=fusion -reverse) >"$scratch/window.log" 2>&1 &
window=$!
for _ in $(seq 300); do
    [ -f "$folder/Phone.Dat" ] && break
    kill -0 $window 2>/dev/null || break
    sleep 0.1
done
if kill $window 2>/dev/null; then
    wait $window || true
    [ -f "$folder/Phone.Dat" ] || fail "giftkeeper -platform offscreen: no list in the folder"
else
    status=0
    wait $window || status=$?
    fail "giftkeeper -platform offscreen: ended by itself with $status: $(cat "$scratch/window.log")"
fi

# Started with its standard streams closed, the program keeps their numbers from its files: the
# list never becomes descriptor 0, 1 or 2, where the toolkit's warnings would be written into it.
folder=$(mktemp -d "$scratch/closed.XXXXXX")
printf '%-804s' Ann >"$folder/Phone.Dat"
cp "$folder/Phone.Dat" "$scratch/list.before"
(cd "$folder" && exec env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
    "$program" -platform offscreen <&- >&- 2>&-) &
window=$!
held=
for _ in $(seq 300); do
    for stream in 0 1 2; do
        [ "$(readlink "/proc/$window/fd/$stream" 2>/dev/null)" = /dev/null ] && held=$held$stream
    done
    ls -l "/proc/$window/fd" 2>/dev/null | grep -q "$folder/Phone.Dat" && break
    held=
    kill -0 $window 2>/dev/null || break
    sleep 0.1
done
for stream in 0 1 2; do
    [ "$(readlink "/proc/$window/fd/$stream" 2>/dev/null)" != "$folder/Phone.Dat" ] ||
        fail "giftkeeper with its standard streams closed: the list is descriptor $stream"
done
[ "$held" = 012 ] || fail "giftkeeper with its standard streams closed: holds only '$held' with /dev/null"
kill $window 2>/dev/null && wait $window || true
cmp -s "$scratch/list.before" "$folder/Phone.Dat" ||
    fail "giftkeeper with its standard streams closed: the list changed"

[ $failures -eq 0 ]
