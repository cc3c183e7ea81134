#!/usr/bin/env bash
# Runs the parser's libFuzzer target for a bounded time; fails when it finds a crash, a
# sanitizer report, a leak, a slow input, runaway memory or a broken parser property.
#   usage: scripts/run-fuzz.sh BINDIR SECONDS
# The seeds are made afresh in a temporary folder on every run: the real hand histories beside
# the repository plus pieces of them cut mid-hand; nothing is written into the repository.
# A failing input is kept in BINDIR/../fuzz-artifacts/ (replay: BINDIR/parser_fuzz FILE).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BINDIR [SECONDS]" >&2
  exit 2
fi
bindir=$(cd "$1" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
target="$bindir/parser_fuzz"
dict="$root/server/fuzz/parser.dict"
corpus_src=${FELTWISE_CORPUS:-$root/../shared/corpus}
if [ ! -d "$corpus_src" ] && [ -d /work/shared/corpus ]; then corpus_src=/work/shared/corpus; fi
max_len=16384

if [ ! -x "$target" ]; then
  echo "run-fuzz: $target is missing (build the sanitizer tree: make test-san)" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/feltwise-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/found"
artifacts="$(dirname "$bindir")/fuzz-artifacts"
mkdir -p "$artifacts"

# Seeds: every real file, its first half (a hand cut short, for the partial parse) and, for
# files longer than max_len, its last max_len bytes (libFuzzer keeps only the first max_len).
n=0
if [ -d "$corpus_src" ]; then
  while IFS= read -r -d '' f; do
    n=$((n + 1))
    size=$(stat -c %s "$f")
    cp "$f" "$work/seeds/$n.txt"
    head -c $((size / 2)) "$f" > "$work/seeds/$n.half.txt"
    if [ "$size" -gt "$max_len" ]; then
      tail -c "$max_len" "$f" > "$work/seeds/$n.end.txt"
    fi
  done < <(find "$corpus_src" -type f -name '*.txt' -print0 | sort -z)
else
  echo "run-fuzz: no corpus at $corpus_src; starting from the dictionary alone" >&2
fi
printf 'PokerStars Hand #1: Hold\x27em No Limit ($0.01/$0.02 USD) - 2024/01/02 12:34:56 ET\n' \
  > "$work/seeds/minimal.txt"
echo "run-fuzz: $n corpus files, $(ls "$work/seeds" | wc -l) seeds, ${seconds}s"

# New inputs go to the first (scratch) folder; the seeds are only read.
set +e
FELTWISE_LOG_LEVEL=CRITICAL "$target" \
  -max_total_time="$seconds" \
  -max_len="$max_len" \
  -rss_limit_mb=2048 \
  -malloc_limit_mb=1024 \
  -timeout=10 \
  -dict="$dict" \
  -print_final_stats=1 \
  -artifact_prefix="$artifacts/" \
  "$work/found" "$work/seeds" > "$work/fuzz.log" 2>&1
status=$?
set -e

if [ "$status" -ne 0 ]; then
  # The end of libFuzzer's log holds the report and the saved input's name.
  tail -n 80 "$work/fuzz.log" >&2
  echo "run-fuzz: FAILED (exit $status); the input is in $artifacts/" >&2
  exit 1
fi
grep -E '^(Done|stat::|INFO: seed corpus|#[0-9]+[[:space:]]+(INITED|DONE))' "$work/fuzz.log" || true
echo "run-fuzz: passed"
