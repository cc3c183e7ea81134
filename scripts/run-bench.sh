#!/usr/bin/env bash
# Runs the benchmarks of a normal build and writes their figures, one key per figure, to
# BUILD_DIR/bench-summary.json; prints each figure with its target and PASS/FAIL.
#   usage: scripts/run-bench.sh BUILD_DIR
# Figures: parse_text MB/s over >= 100 MiB of generated text and its ratio to a plain
# line-splitting pass over the same bytes, resident bytes per held hand, generator hands/s,
# and feltwise-cli parse on generated files (BENCH_CLI_HANDS hands, 100000 by default).
# MB is 10^6 bytes. Exits non-zero when a benchmark fails to run; a missed target fails the
# run only with BENCH_STRICT=1.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
bin="$build/bin"
for b in parser_bench hand_memory_bench feltwise-cli; do
  if [ ! -x "$bin/$b" ]; then
    echo "run-bench: $bin/$b is missing (build with FELTWISE_BENCH=ON: make build)" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/feltwise-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export FELTWISE_LOG_LEVEL=${FELTWISE_LOG_LEVEL:-WARNING}

echo "== parser_bench"
"$bin/parser_bench" --benchmark_out="$work/parser.json" --benchmark_out_format=json
echo "== hand_memory_bench"
"$bin/hand_memory_bench" --benchmark_out="$work/memory.json" --benchmark_out_format=json

echo "== feltwise-cli gen + parse --format summary"
cli_hands=${BENCH_CLI_HANDS:-100000}
"$bin/feltwise-cli" gen --seed 5 --hands "$cli_hands" --out "$work/hh" > "$work/gen.json"
python3 - "$work" "$build/bench-summary.json" "${BENCH_STRICT:-0}" "$bin/feltwise-cli" <<'PY'
import json, os, resource, statistics, subprocess, sys, time

work, out_path, strict, cli_bin = sys.argv[1], sys.argv[2], sys.argv[3] == "1", sys.argv[4]

def bench(path, name):
    with open(os.path.join(work, path)) as f:
        runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    for b in runs:
        if b["name"] == name or b["name"].startswith(name + "/"):
            return b
    raise SystemExit(f"run-bench: no result for {name} in {path}")

MB = 1e6
parse = bench("parser.json", "BM_ParseText")
split = bench("parser.json", "BM_LineSplit")
gen = bench("parser.json", "BM_GenerateText")
mem = bench("memory.json", "BM_HandMemory")

# Three runs of feltwise-cli parse over the generated files (in the page cache after the
# first); the median counts. Timed three ways: the command's own "seconds" (reading and
# parsing), the wall clock around the process, and the process's CPU time (steady under load).
files = sorted(os.path.join(d, f) for d, _, fs in os.walk(os.path.join(work, "hh")) for f in fs)
cli = []
for _ in range(3):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    run = subprocess.run([cli_bin, "parse", "--format", "summary", *files],
                         check=True, stdout=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    c = json.loads(run.stdout)
    c["wall_seconds"] = wall
    c["cpu_seconds"] = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    print(run.stdout.strip())
    cli.append(c)

figures = {
    "parse_text_mb_per_s": parse["bytes_per_second"] / MB,
    "parse_text_hands_per_s": parse["items_per_second"],
    "parse_text_input_bytes": int(parse["text_bytes"]),
    "parse_text_hands": int(parse["hands"]),
    "line_split_mb_per_s": split["bytes_per_second"] / MB,
    "parse_to_line_split_ratio": parse["bytes_per_second"] / split["bytes_per_second"],
    "rss_bytes_per_hand": mem["rss_bytes_per_hand"],
    "heap_in_use_bytes_per_hand": mem["heap_in_use_bytes_per_hand"],
    "sizeof_hand": int(mem["sizeof_hand"]),
    "hand_heap_bytes_mean": mem["hand_heap_bytes_mean"],
    "memory_hands": int(mem["hands"]),
    "gen_hands_per_s": gen["items_per_second"],
    "gen_mb_per_s": gen["bytes_per_second"] / MB,
    "cli_parse_mb_per_s": statistics.median(c["bytes"] / c["seconds"] for c in cli) / MB,
    "cli_parse_wall_mb_per_s": statistics.median(c["bytes"] / c["wall_seconds"] for c in cli) / MB,
    "cli_parse_cpu_mb_per_s": statistics.median(c["bytes"] / c["cpu_seconds"] for c in cli) / MB,
    "cli_parse_files": cli[0]["files"],
    "cli_parse_hands": cli[0]["hands"],
    "cli_parse_bytes": cli[0]["bytes"],
}
# figure: (comparison, target)
targets = {
    "parse_text_mb_per_s": (">=", 200.0),
    "parse_to_line_split_ratio": (">=", 1 / 8),
    "rss_bytes_per_hand": ("<=", 1024.0),
    "gen_hands_per_s": (">=", 100000.0),
}
checks = {}
for key, (op, target) in targets.items():
    value = figures[key]
    ok = value >= target if op == ">=" else value <= target
    checks[key] = {"target": f"{op} {target:g}", "pass": ok}

summary = dict(figures)
summary["targets"] = checks
with open(out_path, "w") as f:
    json.dump(summary, f, indent=2)
    f.write("\n")

print()
print(f"{'figure':<30} {'value':>16}  {'target':<12} result")
for key, value in figures.items():
    shown = f"{value:,.3f}" if isinstance(value, float) else f"{value:,}"
    if key in checks:
        c = checks[key]
        print(f"{key:<30} {shown:>16}  {c['target']:<12} {'PASS' if c['pass'] else 'FAIL'}")
    else:
        print(f"{key:<30} {shown:>16}")
print(f"\nwritten: {out_path}")
failed = [k for k, c in checks.items() if not c["pass"]]
if failed:
    print("targets missed: " + ", ".join(failed))
    if strict:
        sys.exit(1)
PY
