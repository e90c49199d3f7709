#!/bin/sh
# Draws the two pictures of the search reminder dialog: the header (bitmap 102) and the
# forum button (bitmap 103). The results are committed; run this again after a change.
# Needs ImageMagick 6 (/usr/bin/convert) and the Tahoma fonts of fonts-wine, both of which
# scripts/setup.sh installs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
convert=/usr/bin/convert
fonts=/usr/share/wine/fonts
bold="$fonts/tahomabd.ttf"
regular="$fonts/tahoma.ttf"
# 24-bit BMP version 3, no alpha, nothing that changes from run to run.
out="-alpha off -type TrueColor -define bmp:format=bmp3"

# Header, 276 x 67 pixels (184 x 41 dialog units with the dialog's 8-point font).
"$convert" -size 67x276 gradient:'#173463-#3b8fc9' -rotate -90 \
    -font "$bold" -pointsize 15 -fill white -annotate +10+20 'Quorvane Pro' \
    -font "$regular" -pointsize 9 -fill '#d8e8f6' -annotate +11+33 'Search straight from the address bar' \
    -fill white -stroke '#0d2340' -strokewidth 1 -draw 'roundrectangle 9,41 266,60 3,3' \
    -stroke none -fill '#7a7a7a' -font "$regular" -pointsize 9 -annotate +15+54 'Address' \
    -fill '#1b1b1b' -annotate +58+54 '!pizza cheap' \
    -fill none -stroke '#2f6fa8' -strokewidth 2 -draw 'circle 249,49 249,54' \
    -draw 'line 253,53 258,58' \
    $out "BMP3:$here/header.bmp"

# Forum button, 37 x 14 pixels (25 x 9 dialog units).
"$convert" -size 37x14 xc:'#ece9d8' \
    -fill '#e07b1f' -stroke '#9c4f0b' -strokewidth 1 -draw 'roundrectangle 0,0 36,13 3,3' \
    -stroke none -fill white -font "$bold" -pointsize 8 -gravity center -annotate +0+0 'Forum' \
    $out "BMP3:$here/forum.bmp"
