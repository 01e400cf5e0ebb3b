#!/usr/bin/env bash
# Creates the build's own Wine prefix once and applies the fixes our tests and window rely on.
# Idempotent, and quick (no Wine start) when the prefix is already complete.
#   scripts/wineprefix.sh            # the prefix at build/wineprefix, or $QLXQ_WINEPREFIX
# Prints the prefix's path on the last line of its output.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

PREFIX="$(wine_prefix_path)"
# Raised whenever a step below changes, so existing prefixes pick the change up.
SETUP_VERSION=2
STAMP="$PREFIX/.qlxq-setup"

if [ "$(cat "$STAMP" 2>/dev/null)" = "$SETUP_VERSION" ]; then
    echo "$PREFIX"
    exit 0
fi

mkdir -p "$(dirname "$PREFIX")"
# Every Wine run in this prefix goes through scripts/wine-run.sh, which takes the same lock: the
# setup runs alone, and two setups started together run once.
exec 9>"$PREFIX.lock"
flock -x 9
if [ "$(cat "$STAMP" 2>/dev/null)" = "$SETUP_VERSION" ]; then
    echo "$PREFIX"
    exit 0
fi

wine_environment
unset DISPLAY WAYLAND_DISPLAY # the setup needs no window, and must not show one

if [ ! -f "$PREFIX/system.reg" ]; then
    echo "== creating the Wine prefix $PREFIX (once, about 10 s)" >&2
    # Without the overrides wineboot offers to download Mono and Gecko, which nothing here needs.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
    wineserver -w
fi

# Debian's Wine does not find the fonts it ships: without them every dialog falls back to a font
# with no Chinese and no Tahoma metrics.
fonts="$PREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
dpkg -L fonts-wine | grep -i '\.ttf$' | while read -r f; do cp -u "$f" "$fonts/"; done

# Tahoma (the default dialog font) links to a Chinese font for the characters it lacks; edit
# controls ignore font links, so SimSun, which they ask for, is replaced outright; Xvfb has no
# window manager, so Wine draws the window frames itself.
reg=(
    'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink|Tahoma|REG_MULTI_SZ|wqy-microhei.ttc,WenQuanYi Micro Hei'
    'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink|Tahoma Bold|REG_MULTI_SZ|wqy-microhei.ttc,WenQuanYi Micro Hei'
    'HKCU\Software\Wine\Fonts\Replacements|SimSun|REG_SZ|WenQuanYi Micro Hei'
    'HKCU\Software\Wine\X11 Driver|Decorated|REG_SZ|N'
)
for r in "${reg[@]}"; do
    IFS='|' read -r key value type data <<<"$r"
    wine reg add "$key" /v "$value" /t "$type" /d "$data" /f >/dev/null 2>&1
done
# Registry changes reach the prefix's files only when the server exits.
wineserver -w

# T: is the tests' own drive, a plain folder of the prefix: the folder walk is tested on trees the
# tests make there. A drive appears only to a wineserver started after its link was made. The
# prefix that scripts/run.sh starts the program in has no such drive (QLXQ_TEST_DRIVE=0).
if [ "${QLXQ_TEST_DRIVE:-1}" = 1 ]; then
    mkdir -p "$PREFIX/drive_t"
    ln -sfn ../drive_t "$PREFIX/dosdevices/t:"
fi

echo "$SETUP_VERSION" >"$STAMP"
echo "== Wine prefix ready: $PREFIX" >&2
echo "$PREFIX"
