# shellcheck shell=bash disable=SC2154  # `work` is the caller's
# Sourced by the benchmark scripts. Each needs $work, a folder of its own.

# Median wall-clock time in microseconds of $1 runs of the rest (one command, its words split
# at blanks), after a few runs to warm the caches; each on a fresh copy of $fresh in
# $work/copy.dpr when $fresh is set.
median_us() {
    local runs=$1
    shift
    local prepare=()
    [ -n "${fresh:-}" ] && prepare=(--prepare "cp $fresh $work/copy.dpr")
    hyperfine -N --style none --warmup 5 --runs "$runs" "${prepare[@]}" \
        --export-csv "$work/times.csv" "$*" >/dev/null 2>&1
    awk -F, 'NR == 2 { printf "%d\n", $4 * 1000000 }' "$work/times.csv"
}

# The pages the process the arguments start makes its own (minor faults, those filled in ahead
# included).
pages() { { /usr/bin/time -f %R "$@" >/dev/null; } 2>&1 | tail -n 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.2f ms", us / 1000 }'; }
