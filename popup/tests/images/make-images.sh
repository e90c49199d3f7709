#!/bin/sh
# Draws the images the animation hiding tests put into the browser cache or serve from a
# loopback web server. Run from anywhere; writes beside this script. Needs ImageMagick's
# /usr/bin/convert.
set -eu
cd "$(dirname "$0")"
convert=/usr/bin/convert
# -delay must come before the frames it applies to.
$convert -delay 50 -size 16x16 xc:red xc:blue -loop 0 anim16.gif
$convert -delay 50 -size 15x100 xc:red xc:blue -loop 0 anim15x100.gif
$convert -size 16x16 xc:green still.gif
$convert -size 16x16 xc:yellow -quality 90 photo.jpg
# An animated GIF cut short after its first frame's header: readers must cope.
$convert -delay 20 -size 64x64 xc:red xc:blue xc:green -loop 0 full3.gif
head -c 200 full3.gif > truncated.gif
rm -f full3.gif
: > empty.gif
printf '<html><body>not an image</body></html>\n' > notimage.gif
