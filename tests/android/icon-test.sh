#!/usr/bin/env bash
# skirmora_icon writes one square PNG per launcher density, drawn (not one flat colour).
set -euo pipefail
# Usage: icon-test.sh OUT [EMULATOR...] TOOL
out="$1"
shift
rm -rf "$out"
SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" "$@" "$out" >/dev/null
for d in mdpi:48 hdpi:72 xhdpi:96 xxhdpi:144 xxxhdpi:192; do
    png="$out/mipmap-${d%%:*}/ic_launcher.png" size="${d##*:}"
    [ -s "$png" ] || { echo "FAIL: no $png"; exit 1; }
    # Width and height from the PNG header (big-endian at bytes 16 and 20).
    dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
    [ "$dims" = "${size}x${size}" ] || { echo "FAIL: $png is $dims, not ${size}x${size}"; exit 1; }
done
# A drawn picture compresses far worse than a flat fill of 192 x 192 (about 600 bytes).
[ "$(stat -c %s "$out/mipmap-xxxhdpi/ic_launcher.png")" -gt 3000 ] || { echo "FAIL: the icon is (nearly) one colour"; exit 1; }
echo "icons: $(ls "$out"/mipmap-*/ic_launcher.png | wc -l) densities"
