#!/usr/bin/env bash
# Runs one libFuzzer target of the clang build for a while:
#   fuzz/run.sh <target> [seconds] [build folder]
# e.g. fuzz/run.sh wire_records 600 build-fuzz. New inputs and any crash
# file go to a fresh temporary folder (printed at the start); the seed
# corpus in fuzz/<target>/corpus/ is only read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=$1
seconds=${2:-600}
build=${3:-$root/build-fuzz}
# The program runs in its own folder: a relative build folder is taken
# from where the script was started.
build=$(cd "$build" 2>/dev/null && pwd || echo "$build")
program=$build/bin/fuzz_$target
[ -x "$program" ] || { echo "no $program: build it with -DTALVOR_FUZZ=ON (docs/fuzzing.md)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/talvor-fuzz-$target-XXXXXX")
mkdir "$work/corpus"
echo "fuzz_$target: new inputs in $work/corpus, crashes in $work/"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TZ=CST-8 QT_QPA_PLATFORM=offscreen
# The longest input mutated: the target's longest seed under 64 KiB, at
# least 4 KiB. The corpora keep documents nested 100,000 deep (hundreds of
# kilobytes) for the replays; mutating inputs of that length slows every
# run in proportion, and the first 4 KiB of such a seed are still deeper
# than any reader takes.
max_len=$(find "$root/fuzz/$target/corpus" -type f -size -64k -printf '%s\n' | sort -n | tail -n 1)
max_len=$(( ${max_len:-0} > 4096 ? max_len : 4096 ))
# The target's own temporary home goes inside the run's folder, so a crash
# leaves nothing elsewhere.
export TMPDIR=$work
cd "$work"
echo "fuzz_$target: inputs up to $max_len bytes"
exec "$program" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$root/fuzz/$target/corpus"
