#!/bin/sh
# Draws the About page's icons into this folder. The .ico files are committed; run this again
# after changing a picture. Needs ImageMagick 6 and the DejaVu fonts (scripts/setup.sh
# installs both). Each icon holds a 32 x 32 and a 16 x 16 picture.
set -eu
cd "$(dirname "$0")"
IM=/usr/bin/convert
BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# 246: the product, a white "Q" on a blue rounded square.
$IM -size 32x32 xc:none -fill '#1565C0' -draw 'roundrectangle 1,1 30,30 6,6' \
    -font "$BOLD" -pointsize 22 -fill white -gravity center -annotate +0+0 'Q' \
    -strip product32.png
# 216: the popup blocker, a small window crossed out by a red bar.
$IM -size 32x32 xc:none -fill white -stroke '#37474F' -strokewidth 2 \
    -draw 'rectangle 4,6 27,25' -fill '#37474F' -draw 'rectangle 4,6 27,10' \
    -stroke '#D32F2F' -strokewidth 4 -draw 'line 6,28 26,4' -strip blocker32.png
for name in product blocker; do
    $IM ${name}32.png \( ${name}32.png -resize 16x16 \) -strip ${name}.ico
    rm ${name}32.png
done
