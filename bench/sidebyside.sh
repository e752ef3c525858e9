#!/usr/bin/env bash
# Two builds of bench_boardroundtrip side by side on this machine: runs them in turn, N pairs,
# the first of each pair taking turns too, and prints one load's figure of every run, the
# medians and their ratio. A run that prints the engine's durable floor also gets the load's
# share of it; a build too old to print one is given the floor of the other run of its pair.
# Builds nothing. Runs are noisy on a shared or virtual machine: compare medians of many.
#
#   bench/sidebyside.sh OLD NEW [N] [-- bench options]
#
#   LOAD   the load's line, as the bench prints it (default: code 12, 1 board, one at a time)
#   PHASE  the phase it is taken from: fresh or filled (default: fresh)
#   bench options default to --engine sqlite
set -euo pipefail

usage() {
    sed -n '2,12s/^# \{0,1\}//p' "$0"
    exit 2
}
[[ $# -ge 2 ]] || usage
old=$1 new=$2
shift 2
pairs=15
if [[ $# -gt 0 && $1 != -- ]]; then
    pairs=$1
    shift
fi
[[ $pairs =~ ^[1-9][0-9]*$ ]] || usage
[[ $# -gt 0 && $1 == -- ]] && shift
options=("$@")
[[ ${#options[@]} -gt 0 ]] || options=(--engine sqlite)
for b in "$old" "$new"; do
    [[ -x $b ]] || { echo "not a program: $b" >&2; exit 2; }
done
load=${LOAD:-code 12, 1 board, one at a time}
phase=${PHASE:-fresh}

# One run: prints "<req/s> <floor commits/s or 0>".
run() {
    "$1" "${options[@]}" 2>/dev/null | awk -v want="$load" -v phase="$phase" '
        /SQLite durable floor:/ { floor = $4 }
        / journal:$/ { here = index($0, phase " journal:") > 0 && !done }
        here && index($0, want) { for (i = 1; i < NF; ++i) if ($(i + 1) == "req/s") { figure = $i; done = 1; break } here = 0 }
        END { printf "%s %s\n", figure == "" ? 0 : figure, floor == "" ? 0 : floor }'
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

share() { awk -v f="$1" -v floor="$2" 'BEGIN { if (floor > 0) printf "%.1f", 100 * f / floor; else print "-" }'; }

echo "load: $load ($phase journal); options: ${options[*]}"
printf '%-5s %-4s %10s %10s %7s\n' pair run 'req/s' floor share
oldFigures=() newFigures=() oldShares=() newShares=() quiet=()
for ((p = 1; p <= pairs; ++p)); do
    if ((p % 2)); then order=(old new); else order=(new old); fi
    declare -A figure=() floor=()
    for which in "${order[@]}"; do
        binary=$old
        [[ $which == new ]] && binary=$new
        read -r figure[$which] floor[$which] < <(run "$binary")
    done
    for which in old new; do
        f=${floor[$which]}
        other=new
        [[ $which == new ]] && other=old
        [[ $f == 0 ]] && f=${floor[$other]}
        s=$(share "${figure[$which]}" "$f")
        printf '%-5s %-4s %10s %10s %7s\n' "$p" "$which" "${figure[$which]}" "$f" "$s"
        [[ $which == old ]] && quiet+=("$f $p $s")
        [[ $which == new ]] && quiet[-1]+=" $s"
        if [[ $which == old ]]; then
            oldFigures+=("${figure[$which]}") oldShares+=("$s")
        else
            newFigures+=("${figure[$which]}") newShares+=("$s")
        fi
    done
done
oldMedian=$(printf '%s\n' "${oldFigures[@]}" | median)
newMedian=$(printf '%s\n' "${newFigures[@]}" | median)
oldShare=$(printf '%s\n' "${oldShares[@]}" | grep -v '^-$' | median || true)
newShare=$(printf '%s\n' "${newShares[@]}" | grep -v '^-$' | median || true)
echo "medians: old $oldMedian req/s (${oldShare:-0}% of the floor), new $newMedian req/s (${newShare:-0}% of the floor)"
awk -v o="$oldMedian" -v n="$newMedian" 'BEGIN { if (o > 0) printf "new/old: %.2fx\n", n / o }'
# the pairs whose floor was highest: the disk was least busy with other work
printf '%s\n' "${quiet[@]}" | sort -g -r | head -3 |
    awk '$1 > 0 { printf "quietest pair %s (floor %s): old %s%%, new %s%% of the floor\n", $2, $1, $3, $4 }'
