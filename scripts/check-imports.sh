#!/usr/bin/env bash
# Fails when a Windows executable needs a DLL that a bare Windows 10 or 11 does not have: the
# MinGW runtime (libstdc++, libgcc, winpthread) must be linked in statically.
#   scripts/check-imports.sh program.exe...
set -euo pipefail
status=0
for exe in "$@"; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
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
done
exit $status
