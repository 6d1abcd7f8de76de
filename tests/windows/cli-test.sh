#!/usr/bin/env bash
# The command line's tests for the Windows build: runs the cross-built
# kesta-cli.exe under Wine, in a fresh Wine prefix of its own, on files in
# folders with Cyrillic names given as Windows paths (Z:\...), and compares
# every output with the native kesta-cli of the same sources (which the
# GoogleTest suite checks in depth). Then the export's Windows-specific
# behaviour: names Windows would refuse or take for devices, names that differ
# only in case, a file replaced in place.
#
# usage: tests/windows/cli-test.sh WINDOWS_BUILD_DIR NATIVE_BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=$(realpath "$1/tools/kesta-cli.exe")
native=$(realpath "$2/tools/kesta-cli")
make_compound=$(realpath "$2/tests/make-compound")

work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1 || true

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# A Windows path to a file here: Wine's drive Z: is the root of the file system.
win() { printf 'Z:%s' "${1//\//\\}"; }

# Runs the Windows program: stdout to $work/out, stderr to $work/err; sets rc.
run() {
    set +e
    wine "$exe" "$@" >"$work/out" 2>"$work/err"
    rc=$?
    set -e
}
# The same arguments through both programs (paths given to each in its own
# form); the outputs must be equal byte for byte once the one line that
# names the file is set aside.
same() {
    local name=$1; shift
    local native_args=() windows_args=()
    for a in "$@"; do
        if [ -e "$a" ]; then native_args+=("$a"); windows_args+=("$(win "$a")"); else native_args+=("$a"); windows_args+=("$a"); fi
    done
    set +e
    "$native" "${native_args[@]}" >"$work/expected" 2>"$work/expected-err"
    local expected_rc=$?
    set -e
    run "${windows_args[@]}"
    [ "$rc" = "$expected_rc" ] || fail "$name: exit code $rc, native $expected_rc: $(head -c 300 "$work/err")"
    sed -i '1s/^База: .*/База: FILE/; 2s/"caption":"База: [^"]*"/"caption":"База: FILE"/' "$work/out" "$work/expected"
    cmp -s "$work/out" "$work/expected" || fail "$name: output differs from the native program's"
}

dir="$work/Проба конфигураций"
mkdir -p "$dir"
cp samples/1cv7.md "$dir/Конфигурация.md"
cp samples/report.ert "$dir/Отчёт.ert"
cp samples/global-module.txt "$dir/Глобальный модуль.txt"
config="$dir/Конфигурация.md"

run --version
[ "$rc" = 0 ] && grep -q '^kesta-cli ' "$work/out" || fail "--version"
run --help
[ "$rc" = 0 ] && grep -q 'Использование: kesta-cli' "$work/out" || fail "--help"

same "tree" tree "$config"
same "tree --json" tree --json "$config"
same "schema of a text file" schema --color never "$dir/Глобальный модуль.txt"
same "schema --json of a report" schema --json "$dir/Отчёт.ert"
same "module --cp1251 of a report" module --cp1251 "$dir/Отчёт.ert"
while read -r address; do
    same "module $address" module --cp1251 "$config" "$address"
done < <("$native" tree "$config" | sed -n 's/.*\[\(.*\)\]$/\1/p')
same "schema --cp1251 global" schema --cp1251 "$config" global
same "a missing file" tree "$dir/Нет такого.md"
same "not a compound file" tree "$dir/Глобальный модуль.txt"
same "an unknown option" tree --x "$config"
same "check" check "$config"
printf 'K016 = off\n' >"$dir/.kesta-checks"
same "check with a settings file beside the configuration" check --json "$config"
rm "$dir/.kesta-checks"

# The export: the same tree of files as the native program writes.
"$native" export "$config" "$work/native-export" >/dev/null
run export "$(win "$config")" "$(win "$dir")\\Выгрузка"
[ "$rc" = 0 ] || fail "export: exit code $rc: $(head -c 300 "$work/err")"
diff -r "$work/native-export" "$dir/Выгрузка" >/dev/null || fail "export: files differ from the native export"

# Deeper than the classic limit of 260 characters a path, from the
# configuration's name to the exported files.
long="$dir"
for i in 1 2 3; do long="$long/Очень длинное имя папки номер $i, чтобы путь вышел за двести шестьдесят знаков"; done
mkdir -p "$long"
cp "$config" "$long/Конфигурация.md"
run export "$(win "$long/Конфигурация.md")" "$(win "$long")\\Выгрузка"
[ "$rc" = 0 ] || fail "export along a long path: exit code $rc: $(head -c 300 "$work/err")"
diff -r "$work/native-export" "$long/Выгрузка" >/dev/null || fail "export along a long path: files differ"

# Names that Windows refuses or takes for devices, and names that differ
# only in case: every module must land in a file of its own.
src="$work/names"
mkdir -p "$src/Metadata"
printf '{"MainDataContDef","",\n{"SbCnts",{"35","Касса"},{"36","КАССА"},{"37","CON"},{"38","aux.txt"},{"39","x:y. "},{"40","Lpt1"},{"41","a*b?"}}\n}\n' \
    >"$src/Metadata/Main MetaData Stream"
for n in 35 36 37 38 39 40 41; do
    mkdir -p "$src/Subconto/Subconto_Number$n/WorkBook"
    printf '// модуль %s\nПроцедура П()\nКонецПроцедуры\n' "$n" >"$src/Subconto/Subconto_Number$n/WorkBook/MD Programm text"
done
"$make_compound" "$src" "$dir/Имена.md"
out="$dir/Имена"
mkdir -p "$out/Справочники/CON_"
echo old >"$out/Справочники/CON_/Модуль формы.txt"
run export "$(win "$dir/Имена.md")" "$(win "$out")"
[ "$rc" = 0 ] || fail "export of Windows names: exit code $rc: $(head -c 300 "$work/err")"
expected_files="Справочники/CON_/Модуль формы.txt
Справочники/Lpt1_/Модуль формы.txt
Справочники/a_b_/Модуль формы.txt
Справочники/aux_.txt/Модуль формы.txt
Справочники/x_y__/Модуль формы.txt
Справочники/КАССА (2)/Модуль формы.txt
Справочники/Касса/Модуль формы.txt"
actual_files=$(cd "$out" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual_files" = "$expected_files" ] || fail "export of Windows names: files are
$actual_files"
for n in 35 36 37 38 39 40 41; do
    grep -rlq "модуль $n"$'\r' "$out" || fail "export of Windows names: module $n is missing"
done
grep -q "модуль 37" "$out/Справочники/CON_/Модуль формы.txt" || fail "export: the old file was not replaced"

if [ "$failures" -ne 0 ]; then
    echo "windows: $failures check(s) failed" >&2
    exit 1
fi
echo "windows: kesta-cli.exe passed every check under $(wine --version)"
