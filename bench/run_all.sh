#!/usr/bin/env bash
# Runs every benchmark program of a build, each pinned to the given cores, and prints one table of their
# ratio lines: line, ratio (median, lowest-highest of the rounds), goal, met or not, and the load average
# when the bench started. Lines marked "(once)" come from benches that still time each side once.
#
#   bench/run_all.sh [-c CORES] [-b BUILD_DIR] [-o LOG_DIR] [PROGRAM ...]
#
# CORES is a taskset core list (default: the last two cores, "6,7" on eight); BUILD_DIR defaults to build/
# of the tree. Each program's whole output goes to LOG_DIR/<program>.log (default: a new temporary folder).
# With PROGRAM names, only those run (for example kernel_design_bench).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
n=$(nproc)
cores="$((n > 1 ? n - 2 : 0)),$((n - 1))"
build="$here/build"
logs=""
while getopts "c:b:o:" opt; do
    case $opt in
        c) cores=$OPTARG ;;
        b) build=$OPTARG ;;
        o) logs=$OPTARG ;;
        *) echo "usage: $0 [-c CORES] [-b BUILD_DIR] [-o LOG_DIR] [PROGRAM ...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ -n "$logs" ] || logs=$(mktemp -d /tmp/oxl-bench.XXXXXX)
mkdir -p "$logs"

if [ $# -gt 0 ]; then
    programs=("$@")
else
    programs=()
    for p in "$build"/bin/*_bench; do [ -x "$p" ] && programs+=("$(basename "$p")"); done
fi
if [ ${#programs[@]} -eq 0 ]; then
    echo "no benchmark programs in $build/bin (build with ./test.sh first)" >&2
    exit 1
fi

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
table="$logs/table.tsv"
: >"$table"
for p in "${programs[@]}"; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    echo "running $p on cores $cores (load $load) ..." >&2
    start=$(date +%s)
    (cd "$build/bin" && taskset -c "$cores" "./$p") >"$logs/$p.log" 2>&1
    rc=$?
    secs=$(($(date +%s) - start))
    if grep -q '^@oxl-ratio' "$logs/$p.log"; then
        grep '^@oxl-ratio' "$logs/$p.log" | while IFS=$'\t' read -r _ line lo mid hi goal met; do
            printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$p" "$line" "$lo" "$mid" "$hi" "$goal" "$met" "$load" >>"$table"
        done
    fi
    # Benches not yet on rounds print "<line>: <ratio> (goal <= <goal>)" from one run of each side: taken
    # as they are, marked "once".
    grep -E '^[^@].*[:=] *[0-9.]+x? \(goal <= [0-9.]+x?\)' "$logs/$p.log" |
        sed -E 's/^(.*[^ ]) *[:=] *([0-9.]+)x? \(goal <= ([0-9.]+)x?\).*/\1 (once)\t\2\t\3/' |
        while IFS=$'\t' read -r line ratio goal; do
            met=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print (r + 0 <= g + 0) ? "met" : "NOT MET" }')
            printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$p" "$line" "$ratio" "$ratio" "$ratio" "$goal" "$met" "$load" >>"$table"
        done
    if [ $rc -ne 0 ]; then
        printf '%s\t%s\t-\t-\t-\t-\t%s\t%s\n' "$p" "(exited with $rc after ${secs}s, see $logs/$p.log)" "failed" "$load" >>"$table"
    elif ! grep -q "^$p"$'\t' "$table"; then
        printf '%s\t%s\t-\t-\t-\t-\t-\t%s\n' "$p" "(no ratio line; times in $logs/$p.log)" "$load" >>"$table"
    fi
done

echo
echo "$(nproc) cores, benches on cores $cores; load at the end: $(cut -d' ' -f1-3 /proc/loadavg); logs in $logs"
echo
awk -F'\t' '
    BEGIN { printf "| %-24s | %-58s | %-22s | %-7s | %-7s | %-5s |\n", "program", "line", "ratio median (min-max)", "goal", "met", "load";
            printf "|%s|%s|%s|%s|%s|%s|\n", "--------------------------", "------------------------------------------------------------", "------------------------", "---------", "---------", "-------" }
    {
        ratio = ($4 == "-") ? "-" : sprintf("%.2f (%.2f-%.2f)", $4, $3, $5)
        goal = ($6 == "-" || $6 + 0 <= 0) ? "-" : sprintf("<= %g", $6)
        printf "| %-24s | %-58s | %-22s | %-7s | %-7s | %-5s |\n", $1, $2, ratio, goal, $7, $8
        if ($7 == "NOT MET" || $7 == "failed") bad++
    }
    END { printf "\n%d line(s) not met or failed\n", bad }' "$table"
