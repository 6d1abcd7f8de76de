#!/usr/bin/env bash
# Checks a built package as a user's system would meet it:
#   unpacked into a temporary root, its kesta-cli and kesta run from there on
#   the sample; lintian reports no error; the desktop entry and the AppStream
#   metadata validate; and, with the MIME and desktop databases built as the
#   system's triggers build them, a .md configuration and an .ert report are
#   recognised as their types and open in kesta (while a Markdown README.md
#   stays Markdown), through xdg-mime, gio's default and gio open.
#
# usage: packaging/check.sh build/PRESET/kesta_VERSION_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() {
    echo "package: $*" >&2
    exit 1
}
expect() { # expect WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1: \"$3\", expected \"$2\""
}

dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin"
version=$(dpkg-deb -f "$deb" Version)
expect "kesta-cli --version" "kesta-cli $version" "$("$bin/kesta-cli" --version)"
expect "kesta --version" "kesta $version" "$("$bin/kesta" --version)"
grep -q ' \[[0-9]*/form\]$' <<<"$("$bin/kesta-cli" tree samples/1cv7.md)" || fail "kesta-cli tree: no modules"
grep -q '"address":"[0-9]*/form"' <<<"$("$bin/kesta-cli" tree --json samples/1cv7.md)" || fail "kesta-cli tree --json"
grep -q '1i_' <<<"$("$bin/kesta-cli" schema samples/report.ert)" || fail "kesta-cli schema: no labels"
"$bin/kesta-cli" export samples/1cv7.md "$root/export" >/dev/null
[ -s "$root/export/Глобальный модуль.txt" ] || fail "kesta-cli export: no global module"

findings=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian: $findings"
desktop-file-validate "$root/usr/share/applications/kesta.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
    fail "appstreamcli validate: $(appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml)"

XDG_DATA_DIRS="$root/usr/share:/usr/share" update-mime-database "$root/usr/share/mime"
update-desktop-database "$root/usr/share/applications" >/dev/null 2>&1
mkdir -p "$root/home"
session() {
    env -i HOME="$root/home" PATH="$bin:$PATH" XDG_DATA_DIRS="$root/usr/share:/usr/share" \
        XDG_DATA_HOME="$root/home/.local/share" XDG_CONFIG_HOME="$root/home/.config" XDG_CURRENT_DESKTOP=GNOME "$@"
}
expect "type of 1cv7.md" application/x-1c-configuration "$(session xdg-mime query filetype samples/1cv7.md)"
expect "type of report.ert" application/x-1c-external-report "$(session xdg-mime query filetype samples/report.ert)"
expect "type of README.md" text/markdown "$(session xdg-mime query filetype README.md)"
for type in application/x-1c-configuration application/x-1c-external-report; do
    expect "default for $type" kesta.desktop "$(session xdg-mime query default "$type")"
    handlers=$(session gio mime "$type")
    grep -q "^Default application for .*: kesta.desktop$" <<<"$handlers" || fail "gio: no default for $type"
done
# Opening a file as a file manager does: the entry's command runs with it (a
# stand-in for kesta records what it was given, as no display is at hand).
mkdir -p "$root/stand-in"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/opened"\n' "$root" >"$root/stand-in/kesta"
chmod +x "$root/stand-in/kesta"
for file in samples/1cv7.md samples/report.ert; do
    rm -f "$root/opened"
    env -i HOME="$root/home" PATH="$root/stand-in:$bin:$PATH" XDG_DATA_DIRS="$root/usr/share:/usr/share" \
        XDG_DATA_HOME="$root/home/.local/share" XDG_CONFIG_HOME="$root/home/.config" timeout 30 gio open "$file"
    for _ in $(seq 50); do [ -s "$root/opened" ] && break; sleep 0.1; done
    expect "gio open $file" "$PWD/$file" "$(cat "$root/opened" 2>/dev/null)"
done
echo "package: $(basename "$deb") checked"
