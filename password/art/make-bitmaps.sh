#!/bin/sh
# Draws the bitmaps of the password dialogs into this folder. The .bmp files are committed;
# run this again after changing a picture. Needs ImageMagick 6 and the DejaVu fonts
# (scripts/setup.sh installs both). Output is 24-bit BMP3, which windres embeds as is.
set -eu
cd "$(dirname "$0")"
IM=/usr/bin/convert
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
FACE='#F5F5F5'   # the dialogs' face colour under Wine's default scheme
INK='#1F2D3D'
ACCENT='#1565C0'
# No timestamps or other metadata, so the files only change when the picture does.
OUT="-strip -type TrueColor"

# Text drawn on a face-coloured rounded "link" button: $1 file, $2 width, $3 height, $4 text.
button() {
    $IM -size "$2x$3" xc:"$FACE" -fill '#E3EEFA' -stroke "$ACCENT" -strokewidth 1 \
        -draw "roundrectangle 0,0 $(($2 - 1)),$(($3 - 1)) 4,4" -stroke none \
        -font "$BOLD" -pointsize 11 -fill "$ACCENT" -gravity center -annotate +0+0 "$4" \
        $OUT "BMP3:$1"
}

# 232: the help link.
button help.bmp 64 20 '? Help'
# 246 and 251: the switches between the site-name settings and the notes.
button notes.bmp 64 20 'Notes'
button closenotes.bmp 84 20 'Close Notes'

# 260: a question mark in a blue disc.
$IM -size 18x18 xc:"$FACE" -fill "$ACCENT" -draw 'circle 8.5,8.5 8.5,0.5' \
    -font "$BOLD" -pointsize 13 -fill white -gravity center -annotate +0+0 '?' \
    $OUT BMP3:question.bmp

# 261: the hint laid over the empty personal password field (white, like the field).
$IM -size 288x17 xc:white -font "$FONT" -pointsize 10 -fill '#6B7785' -gravity west \
    -annotate +4+0 'Type your password and then click OK or hit Enter' \
    $OUT BMP3:hint.bmp

# 259: the label of the "show again" check box.
$IM -size 240x16 xc:"$FACE" -font "$FONT" -pointsize 11 -fill "$INK" -gravity west \
    -annotate +0+0 'Show this notice again in the future' $OUT BMP3:showagain.bmp

# 262: the banner on the left of the dialogs: a key over a gradient with the product name.
$IM -size 140x360 gradient:'#0D2B52-#1E7A8C' \
    -fill none -stroke '#FFFFFF' -strokewidth 6 -draw 'circle 70,110 70,84' \
    -draw 'line 70,136 70,200' -draw 'line 70,184 86,184' -draw 'line 70,170 82,170' \
    -stroke none -fill white -font "$BOLD" -pointsize 21 -gravity north -annotate +0+226 'Quorvane' \
    -font "$FONT" -pointsize 16 -annotate +0+252 'Pro' \
    -fill '#CFE3F2' -pointsize 10 -annotate +0+300 'One password,' -annotate +0+314 'a different one' \
    -annotate +0+328 'for every site' \
    $OUT BMP3:banner.bmp

# 258: the two password modes, each pointing at its advice.
$IM -size 536x176 xc:"$FACE" \
    -fill white -stroke '#7A7A7A' -draw 'circle 16,24 16,18' -fill "$INK" -stroke none \
    -draw 'circle 16,24 16,21' \
    -font "$FONT" -pointsize 13 -fill "$INK" -annotate +28+28 'Your Personal Password' \
    -fill white -stroke '#7A7A7A' -draw 'circle 16,104 16,98' -stroke none \
    -fill "$INK" -annotate +28+108 'Site Specific Quorvane Password' \
    -stroke "$ACCENT" -strokewidth 2 -draw 'line 212,24 262,24' -draw 'line 272,104 292,104' \
    -fill "$ACCENT" -stroke none -draw 'polygon 212,24 220,19 220,29' \
    -draw 'polygon 272,104 280,99 280,109' \
    \( -size 260x60 -background "$FACE" -fill "$ACCENT" -font "$BOLD" -pointsize 11 \
       caption:'Choose this setting if you are using a non-Quorvane password' \) \
    -geometry +270+10 -composite \
    \( -size 232x76 -background "$FACE" -fill "$ACCENT" -font "$BOLD" -pointsize 11 \
       caption:'Please update your non-Quorvane password by changing it on this site and use Quorvane to generate your new password' \) \
    -geometry +298+82 -composite \
    $OUT BMP3:modes.bmp
