#!/usr/bin/env bash
# Fails when a Windows executable would not start on a bare Windows 7 SP1, 8.1, 10 or 11:
#   - it needs a DLL that such a system does not have (the MinGW runtime, libstdc++, libgcc and
#     winpthread, must be linked in statically);
#   - it imports a function of a system DLL that Windows 7 SP1 or 8.1 lacks (listed in
#     scripts/imports-newer-than-windows7.txt): such functions are looked up at run time.
#   scripts/check-imports.sh program.exe...
set -euo pipefail
newer="$(dirname "$0")/imports-newer-than-windows7.txt"
status=0
for exe in "$@"; do
    table=$(x86_64-w64-mingw32-objdump -p "$exe")
    dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$table")
    [ -n "$dlls" ] || { echo "$exe: no imports found" >&2; status=1; continue; }
    while read -r dll; do
        case "${dll,,}" in
        kernel32.dll | user32.dll | gdi32.dll | shell32.dll | advapi32.dll | ole32.dll | \
            oleaut32.dll | comctl32.dll | comdlg32.dll | uxtheme.dll | windowscodecs.dll | \
            shlwapi.dll | msvcrt.dll | ucrtbase.dll | ntdll.dll | version.dll | dwmapi.dll | \
            msimg32.dll | api-ms-win-*.dll) ;;
        *)
            echo "$exe: imports $dll, which a bare Windows does not have" >&2
            status=1
            ;;
        esac
    done <<<"$dlls"
    # "dll function" for every function imported by name: the lines under a DLL's name that
    # carry an address, a hint and a name.
    imported=$(awk '
        /^[ \t]*DLL Name: / { dll = tolower($3); next }
        dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll, $3 }
        /^[ \t]*$/ { }' <<<"$table" | sort -u)
    [ -n "$imported" ] || { echo "$exe: no imported functions found" >&2; status=1; continue; }
    found=$(grep -v '^#' "$newer" | awk 'NF == 2 { print tolower($1), $2 }' | sort -u |
        comm -12 - <(cat <<<"$imported"))
    if [ -n "$found" ]; then
        while read -r dll fn; do
            echo "$exe: imports $fn from $dll, which Windows 7 SP1 or 8.1 does not have" >&2
        done <<<"$found"
        status=1
    fi
done
exit $status
