#!/usr/bin/env bash
# Runs the benchmarks of a normal build and writes their figures, one key per figure, to
# BUILD_DIR/bench-summary.json; prints each figure with its target and PASS/FAIL.
#   usage: scripts/run-bench.sh BUILD_DIR
# Figures: parse_text MB/s over >= 100 MiB of generated text and its ratio to a plain
# line-splitting pass over the same bytes, resident bytes per held hand, generator hands/s,
# feltwise-cli parse on generated files (BENCH_CLI_HANDS hands, 100000 by default), and the
# database: feltwise-cli import of BENCH_IMPORT_HANDS generated hands (1000000 by default)
# into a fresh database, timed end to end around the process (reading, parsing, encoding,
# inserting, committing), next to store_bench's plain SQLite insert of the same rows (same
# schema, statements and transactions; parsed and encoded beforehand); Store::load_hands of
# the imported database (hands/s and resident bytes per hand, in a process of its own); and
# the database's bytes per hand after a checkpoint. The statistics engine over one million
# generated hands: compute_player_stats of the hero (hands/s), opponent_stats (ms, over hands
# with tens of thousands of opponents), best_of_7 evaluations per second, one heads-up equity
# on the flop (990 boards) and one sampled preflop (8000 boards) in ms, allin_ev_curve (ms),
# player_detail of the hero and each graph function (ms), filter_hands with a date range (ms)
# and the hands CSV export (rows/s). The coaching engine over the same hands: tilt detection,
# the coach's data snapshot, the study queue's candidates (ms) and the report card of a
# 500-hand session (ms). The HUD core's poll of a folder of 20,000 fresh files (hud_bench:
# p50/p95 in ms, polls half a second apart). Then whole-program runs over the imported database: the server
# (server-bench.py), the coaching endpoints (coaching-bench.py: p50/p95 of each) and the live
# HUD (hud-bench.py: p50/p95/max while four tables are played, and an accelerated session's
# errors and memory), and the main page in chromium (web-bench.py: navigation to the Dashboard
# drawn; with warm caches, each tab from its click to drawn, the player dialog from the Players
# table's first row to drawn, and the Players list scrolled top to bottom with its fps and
# dropped frames; and the page's script gzipped), and the HUD overlay page over four live tables
# (its interaction poll's and data poll's redraw main-thread p95, and the DOM mutations of polls
# that change nothing). Last the desktop app's tracking tick (desktop-bench.py: CPU p95 of the
# tick's rules and of its X11 window list, on a display of its own).
# The database figures with a target are wall-clock rates; the *_cpu_* figures divide by the
# process's CPU time instead (steadier on a shared machine; the import's counts both of its
# threads). MB is 10^6 bytes.
# Exits non-zero when a benchmark fails to run; a missed target fails the run only with
# BENCH_STRICT=1.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
bin="$build/bin"
for b in parser_bench hand_memory_bench store_bench stats_bench equity_bench coaching_bench \
         hud_bench feltwise-cli; do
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
echo "== stats_bench"
"$bin/stats_bench" --benchmark_out="$work/stats.json" --benchmark_out_format=json
echo "== equity_bench"
"$bin/equity_bench" --benchmark_out="$work/equity.json" --benchmark_out_format=json
echo "== coaching_bench"
"$bin/coaching_bench" --benchmark_out="$work/coaching.json" --benchmark_out_format=json
echo "== hud_bench"
"$bin/hud_bench" --benchmark_out="$work/hud.json" --benchmark_out_format=json

echo "== feltwise-cli gen + parse --format summary"
cli_hands=${BENCH_CLI_HANDS:-100000}
"$bin/feltwise-cli" gen --seed 5 --hands "$cli_hands" --out "$work/hh" > "$work/gen.json"
python3 - "$work" "$build/bench-summary.json" "${BENCH_STRICT:-0}" "$bin" \
  "${BENCH_IMPORT_HANDS:-1000000}" "$(dirname "$0")" <<'PY'
import json, os, resource, shutil, sqlite3, statistics, subprocess, sys, time

work, out_path, strict, bin_dir = sys.argv[1], sys.argv[2], sys.argv[3] == "1", sys.argv[4]
import_hands = int(sys.argv[5])
scripts_dir = os.path.abspath(sys.argv[6])
cli_bin = os.path.join(bin_dir, "feltwise-cli")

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
hero_stats = bench("stats.json", "BM_HeroStats")
opponents = bench("stats.json", "BM_OpponentStats")
detail = bench("stats.json", "BM_PlayerDetail")
GRAPHS = ["winnings_by_position", "max_street_distribution", "winnings_by_hour",
          "showdown_by_strength", "pot_size_distribution"]
graphs = {name: bench("stats.json", f"BM_Graph/{i}") for i, name in enumerate(GRAPHS)}
filter_dates = bench("stats.json", "BM_FilterDateRange")
hands_csv = bench("stats.json", "BM_HandsCsv")
best7 = bench("equity.json", "BM_BestOf7")
eq_flop = bench("equity.json", "BM_EquityFlopHeadsUp")
eq_preflop = bench("equity.json", "BM_EquityPreflopSampled")
allin_curve = bench("equity.json", "BM_AllInEvCurve")
tilt_detect = bench("coaching.json", "BM_TiltDetect")
coach_context = bench("coaching.json", "BM_CoachContext")
study_candidates = bench("coaching.json", "BM_StudyCandidates")
report_card = bench("coaching.json", "BM_ReportCard500")
live_poll = bench("hud.json", "BM_LivePoll")

def real_ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale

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

# The import: generated files (written to disk first, then synced, so that the write-back
# does not slow the import's commits) into a fresh database, one run.
IMPORT_SEED = 5
hh, db = os.path.join(work, "import-hh"), os.path.join(work, "import.db")
print(f"== feltwise-cli gen + import of {import_hands} hands")
subprocess.run([cli_bin, "gen", "--seed", str(IMPORT_SEED), "--hands", str(import_hands),
                "--out", hh], check=True, stdout=subprocess.DEVNULL)
os.sync()
before = resource.getrusage(resource.RUSAGE_CHILDREN)
start = time.perf_counter()
run = subprocess.run([cli_bin, "import", "--db", db, hh], check=True, stdout=subprocess.PIPE,
                     text=True)
import_wall = time.perf_counter() - start
after = resource.getrusage(resource.RUSAGE_CHILDREN)
import_cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
imported = json.loads(run.stdout)
print(run.stdout.strip())
shutil.rmtree(hh)
with sqlite3.connect(db) as con:
    con.execute("PRAGMA wal_checkpoint(TRUNCATE)")
db_bytes = sum(os.path.getsize(db + suffix) for suffix in ("", "-wal") if os.path.exists(db + suffix))

print("== store_bench: load_hands of the imported database")
env = dict(os.environ, FELTWISE_BENCH_DB=db)
subprocess.run([os.path.join(bin_dir, "store_bench"), "--benchmark_filter=BM_LoadHands",
                f"--benchmark_out={work}/load.json", "--benchmark_out_format=json"],
               check=True, env=env)
# The imported database stays for the server's benchmark at the end.
print("== store_bench: plain SQLite insert of the same rows")
env = dict(os.environ, FELTWISE_BENCH_SEED=str(IMPORT_SEED), FELTWISE_BENCH_HANDS=str(import_hands))
subprocess.run([os.path.join(bin_dir, "store_bench"), "--benchmark_filter=BM_PlainInsert",
                f"--benchmark_out={work}/plain.json", "--benchmark_out_format=json"],
               check=True, env=env)
load = bench("load.json", "BM_LoadHands")
plain = bench("plain.json", "BM_PlainInsert")
if int(plain["hands"]) != imported["inserted"]:
    raise SystemExit(f"run-bench: plain insert stored {int(plain['hands'])} hands, "
                     f"the import {imported['inserted']}")
import_rate = imported["parsed"] / import_wall

def cpu_seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["cpu_time"] * scale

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
    "import_hands_per_s": import_rate,
    "import_cpu_hands_per_s": imported["parsed"] / import_cpu,
    "import_hands": imported["parsed"],
    "import_files": imported["files"],
    "import_wall_seconds": import_wall,
    "plain_insert_hands_per_s": plain["items_per_second"],
    "plain_insert_cpu_hands_per_s": plain["hands"] / cpu_seconds(plain),
    "import_to_plain_ratio": import_rate / plain["items_per_second"],
    "load_hands_per_s": load["items_per_second"],
    "load_cpu_hands_per_s": load["hands"] / cpu_seconds(load),
    "load_rss_bytes_per_hand": load["rss_bytes_per_hand"],
    "load_hands": int(load["hands"]),
    "db_bytes_per_hand": db_bytes / imported["inserted"],
    "hero_stats_hands_per_s": hero_stats["items_per_second"],
    "hero_stats_ms": real_ms(hero_stats),
    "opponent_stats_ms": real_ms(opponents),
    "opponent_stats_opponents": int(opponents["opponents"]),
    "best_of_7_evals_per_s": best7["items_per_second"],
    "equity_flop_heads_up_ms": real_ms(eq_flop),
    "equity_preflop_sampled_ms": real_ms(eq_preflop),
    "allin_ev_curve_ms": real_ms(allin_curve),
    "player_detail_ms": real_ms(detail),
    **{f"graph_{name}_ms": real_ms(b) for name, b in graphs.items()},
    "filter_date_range_ms": real_ms(filter_dates),
    "hands_csv_rows_per_s": hands_csv["items_per_second"],
    "tilt_detect_ms": real_ms(tilt_detect),
    "coach_context_ms": real_ms(coach_context),
    "study_candidates_ms": real_ms(study_candidates),
    "report_card_500_hands_ms": real_ms(report_card),
    "hud_poll_fresh_files": int(live_poll["fresh_files"]),
    "hud_poll_p50_ms": live_poll["p50_ms"],
    "hud_poll_p95_ms": live_poll["p95_ms"],
}
# figure: (comparison, target)
targets = {
    "parse_text_mb_per_s": (">=", 200.0),
    "parse_to_line_split_ratio": (">=", 1 / 8),
    "rss_bytes_per_hand": ("<=", 1024.0),
    "gen_hands_per_s": (">=", 100000.0),
    "import_hands_per_s": (">=", 50000.0),
    "load_hands_per_s": (">=", 300000.0),
    "hero_stats_hands_per_s": (">=", 4e6),
    "opponent_stats_ms": ("<=", 2000.0),
    "best_of_7_evals_per_s": (">=", 50e6),
    "equity_flop_heads_up_ms": ("<=", 0.2),
    "equity_preflop_sampled_ms": ("<=", 1.0),
    "player_detail_ms": ("<=", 1000.0),
    **{f"graph_{name}_ms": ("<=", 300.0) for name in GRAPHS},
    "filter_date_range_ms": ("<=", 300.0),
    "hands_csv_rows_per_s": (">=", 300000.0),
    "tilt_detect_ms": ("<=", 2000.0),
    "coach_context_ms": ("<=", 2000.0),
    "study_candidates_ms": ("<=", 1000.0),
    "report_card_500_hands_ms": ("<=", 50.0),
    "hud_poll_p95_ms": ("<=", 50.0),
}
sys.path.insert(0, scripts_dir)
from bench_report import check_targets, record, report  # noqa: E402

checks = check_targets(figures, targets)
record(out_path, figures, checks)
if report(out_path, figures, checks) and strict:
    sys.exit(1)
PY

# The whole server over the database imported above (start-up, endpoint latencies,
# memory, wrk); its figures and targets are merged into the same summary file.
echo "== server-bench"
python3 "$(dirname "${BASH_SOURCE[0]}")/server-bench.py" "$build" \
  --db "$work/import.db" --summary "$build/bench-summary.json"
# The coaching endpoints over the same database, the AI answered by a fake provider at once.
echo "== coaching-bench"
python3 "$(dirname "${BASH_SOURCE[0]}")/coaching-bench.py" "$build" --db "$work/import.db" \
  --summary "$build/bench-summary.json"
# The live HUD while four tables are played, over a copy of the same database (it stores the
# hands it sees).
echo "== hud-bench"
python3 "$(dirname "${BASH_SOURCE[0]}")/hud-bench.py" "$build" --db "$work/import.db" \
  --summary "$build/bench-summary.json"
# The main page in chromium over the same database: the Dashboard drawn, each tab and the player
# dialog drawn, the Players list's scrolling, and the page's script size.
echo "== web-bench"
python3 "$(dirname "${BASH_SOURCE[0]}")/web-bench.py" "$build" --db "$work/import.db" \
  --summary "$build/bench-summary.json"
# The desktop app's tracking tick on a display of its own (skipped when the app was not built).
echo "== desktop-bench"
python3 "$(dirname "${BASH_SOURCE[0]}")/desktop-bench.py" "$build" \
  --summary "$build/bench-summary.json"
