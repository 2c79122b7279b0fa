#!/usr/bin/env bash
# fuzz/run.sh hands libFuzzer a bound on the length it mutates, below the
# deep seeds' length and at least the longest plain seed's, and the whole
# seed corpus to read. Run with a stand-in for each target's program that
# writes down its arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvor-fuzz-run-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin"
status=0
for target in chart_files kmenu_files panel_xml wire_records; do
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/args"\n' "$scratch" > "$scratch/bin/fuzz_$target"
  chmod +x "$scratch/bin/fuzz_$target"
  TMPDIR=$scratch "$root/fuzz/run.sh" "$target" 1 "$scratch" > /dev/null
  max_len=$(sed -n 's/^-max_len=//p' "$scratch/args")
  longest=$(find "$root/fuzz/$target/corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
  plain=$(find "$root/fuzz/$target/corpus" -type f -size -64k -printf '%s\n' | sort -n | tail -n 1)
  if [ -z "$max_len" ] || [ "$max_len" -lt 4096 ] || [ "$max_len" -lt "${plain:-0}" ] || [ "$max_len" -gt 65536 ]; then
    echo "$target: -max_len '${max_len}' for plain seeds up to ${plain:-0} bytes (longest seed $longest)"
    status=1
  fi
  if ! grep -qx "$root/fuzz/$target/corpus" "$scratch/args"; then
    echo "$target: the seed corpus was not handed over"
    status=1
  fi
done
exit $status
