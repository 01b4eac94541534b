#!/bin/sh
# How well the lane captions and the places read in a picture of the window's client area:
#   contrast.sh PICTURE
# prints one line per label, its text's contrast against its ground as WCAG measures it (1 to
# 21), and exits with 1 if any is under 4.5, the least for body text. A label's ground is its
# commonest colour, its text the colour farthest from that in lightness: the core of a glyph,
# which antialiasing leaves at the colour it was drawn in.
set -u
picture=$1
status=0
for top in 400 424 448 472 496; do
  # Inside every backend's labels, whatever text they hold: the caption's, then the place's.
  for box in 96x21+80+$top 7x21+184+$top; do
    ratio=$(convert "$picture" -crop "$box" +repage -depth 8 -format %c histogram:info:- | awk '
      function linear(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
      {
        split($2, c, /[(),]/)
        n = $1 + 0
        l = 0.2126 * linear(c[2]) + 0.7152 * linear(c[3]) + 0.0722 * linear(c[4])
        lum[NR] = l
        if (n > most) { most = n; ground = l }
      }
      END {
        best = 1
        for (i in lum) {
          hi = lum[i] > ground ? lum[i] : ground
          lo = lum[i] > ground ? ground : lum[i]
          r = (hi + 0.05) / (lo + 0.05)
          if (r > best) best = r
        }
        printf "%.2f\n", best
      }')
    echo "$box: $ratio"
    awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }' || status=1
  done
done
exit $status
