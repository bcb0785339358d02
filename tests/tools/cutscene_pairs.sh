#!/bin/bash
# The walk-out drawn for 60 frames (a short drawn match): each of its part
# frames shows for two frames of the match, so the last 30 dumped pictures
# come in equal pairs (people, camera, stands and particles move together).
# Usage: cutscene_pairs.sh MATCHRUN DISC
matchrun=$1 disc=$2
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$matchrun" --disc "$disc" --seed 1 --cutscenes 1 --frames 60 --draw --dump-frames "$d" > /dev/null || exit 1
set -- $(ls "$d"/frame_*.png | tail -30)
aligned=(0 0)
i=0
while [ $# -ge 2 ]; do
    cmp -s "$1" "$2" && aligned[$((i % 2))]=$((aligned[i % 2] + 1))
    shift
    i=$((i + 1))
done
echo "equal neighbours ${aligned[0]} ${aligned[1]} (of 15 pairs)"
[ "${aligned[0]}" -ge 14 ] || [ "${aligned[1]}" -ge 14 ]
