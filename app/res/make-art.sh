#!/usr/bin/env bash
# Draws the program's banner (banner.jpg, 532 x 215) and icon (qlxq.ico, 16 to 256 px) with
# ImageMagick. The results are committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"
FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# Banner: a misty blue-green evening sky, a bridge of light between two stars, the name.
convert -size 532x215 gradient:'#0d2b45'-'#3e8e8a' \
    \( -size 532x215 xc:none -fill 'rgba(255,255,255,0.10)' \
       -draw 'ellipse 120,200 260,40 0,360' -draw 'ellipse 430,215 240,35 0,360' -blur 0x12 \) \
    -composite \
    -stroke 'rgba(255,240,200,0.85)' -strokewidth 3 -fill none \
    -draw 'bezier 40,170 200,40 330,40 492,170' \
    -stroke 'rgba(255,240,200,0.35)' -strokewidth 9 -draw 'bezier 40,170 200,40 330,40 492,170' \
    -stroke none -fill '#fff6d8' \
    -draw 'polygon 40,152 45,166 60,170 45,174 40,188 35,174 20,170 35,166' \
    -draw 'polygon 492,152 497,166 512,170 497,174 492,188 487,174 472,170 487,166' \
    -fill 'rgba(255,255,255,0.8)' \
    -draw 'circle 90,40 91,40' -draw 'circle 150,22 151,22' -draw 'circle 300,18 301,18' \
    -draw 'circle 380,35 381,35' -draw 'circle 460,25 461,25' -draw 'circle 250,60 251,60' \
    -draw 'circle 60,95 61,95' -draw 'circle 500,80 501,80' \
    -font "$FONT" -fill white -pointsize 52 -gravity center -annotate +0-2 '青岚星桥' \
    -fill 'rgba(230,245,240,0.9)' -pointsize 17 -annotate +0+48 '一瞬之间，找到磁盘上的每一个文件' \
    -quality 90 banner.jpg

# Icon: a star over a bridge arc on a rounded teal square.
for s in 256 48 32 24 16; do
    r=$((s / 6)); w=$((s > 24 ? s / 12 : 2))
    convert -size ${s}x${s} xc:none -fill '#1f6f78' \
        -draw "roundrectangle 0,0 $((s - 1)),$((s - 1)) $r,$r" \
        -stroke '#ffe9b0' -strokewidth $w -fill none \
        -draw "ellipse $((s / 2)),$((s * 86 / 100)) $((s * 36 / 100)),$((s * 40 / 100)) 0,360" \
        -stroke none -fill '#1f6f78' -draw "rectangle $((s / 16)),$((s * 87 / 100)) $((s * 15 / 16)),$((s * 94 / 100))" \
        -stroke none -fill '#fff6d8' \
        -draw "polygon $((s / 2)),$((s / 8)) $((s * 58 / 100)),$((s * 32 / 100)) $((s * 80 / 100)),$((s * 36 / 100)) $((s * 58 / 100)),$((s * 42 / 100)) $((s / 2)),$((s * 62 / 100)) $((s * 42 / 100)),$((s * 42 / 100)) $((s * 20 / 100)),$((s * 36 / 100)) $((s * 42 / 100)),$((s * 32 / 100))" \
        icon-$s.png
done
convert icon-16.png icon-24.png icon-32.png icon-48.png icon-256.png qlxq.ico
rm -f icon-*.png
