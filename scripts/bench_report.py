"""Recording and printing benchmark figures: one place for the summary file's form (figures,
then "targets" with each checked figure's target text and pass flag) and the printed table."""
import json
import os


def check_targets(figures, targets):
    """{figure: {"target": "<= 300", "pass": bool}} for each (op, target) of `targets`; a
    figure without a value (None: its measurement failed) misses its target."""
    checks = {}
    for key, (op, target) in targets.items():
        value = figures[key]
        ok = value is not None and (value >= target if op == ">=" else value <= target)
        checks[key] = {"target": f"{op} {target:g}", "pass": ok}
    return checks


def record(summary_path, figures, checks, merge=False):
    """Writes the figures and their checks to the summary file; with `merge`, into the figures
    and checks already there."""
    summary, previous = {}, {}
    if merge and os.path.exists(summary_path):
        with open(summary_path) as f:
            summary = json.load(f)
        previous = summary.pop("targets", {})
    summary.update(figures)
    previous.update(checks)
    summary["targets"] = previous
    with open(summary_path, "w") as f:
        json.dump(summary, f, indent=2)
        f.write("\n")


def report(summary_path, figures, checks, label="targets missed"):
    """Prints every figure with its target and PASS/FAIL; returns the missed figures."""
    print()
    print(f"{'figure':<30} {'value':>16}  {'target':<12} result")
    for key, value in figures.items():
        if value is None:
            shown = "none"
        else:
            shown = f"{value:,.3f}" if isinstance(value, float) else f"{value:,}"
        if key in checks:
            c = checks[key]
            print(f"{key:<30} {shown:>16}  {c['target']:<12} {'PASS' if c['pass'] else 'FAIL'}")
        else:
            print(f"{key:<30} {shown:>16}")
    print(f"\nwritten: {summary_path}")
    failed = [k for k, c in checks.items() if not c["pass"]]
    if failed:
        print(f"{label}: " + ", ".join(failed))
    return failed
