#!/usr/bin/env python3
"""Table of the cycle's ratios from the JSON output of bench_refinement_cycle
(--benchmark_out=... --benchmark_out_format=json), one file or several (runs made one after
the other, so that each case's runs are interleaved with the others'). Each case takes the
median of all its runs (repetitions and files). Printed per problem and thread count: the
pattern calculation, the cycles, the time per point-reflection pair, the cycle over the
pattern calculation, and per case one thread over its thread count; then the same speed-up
of the control region (Region, 30 million units in 15 shares) and the memory bandwidth at
each thread count, and the phases of the cycle (Cycle_Phases): the milliseconds of each
phase at each thread count, its speed-up, and the share of the one-thread cycle outside the
regions of the points and the reflections (the serial share); the same for the pattern
calculation (Pattern_Phases).

Usage: bench_refinement_cycle_ratios.py RUN.json [RUN.json ...]"""
import json
import statistics
import sys
from collections import defaultdict

SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
# The phases of a cycle in the order it runs them (ms_<phase> of Cycle_Phases).
PHASES = ["order", "background", "set_up", "reflections", "blocks", "points", "partition", "sums", "agreement",
          "solution", "results", "other"]


def case_of(run_name):
    """('Cycle', {'problem': 0, 'params': 30, 'threads': 1}) from a run name."""
    parts = run_name.split("/")
    args = {}
    for p in parts[1:]:
        if ":" in p:
            k, v = p.split(":", 1)
            args[k] = int(v)
    return parts[0], args


def main(paths):
    times = defaultdict(list)
    counters = {}
    control = defaultdict(list)
    bandwidth = defaultdict(list)
    phases = defaultdict(lambda: defaultdict(list))
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                    continue
                kind, args = case_of(b["run_name"])
                if kind == "Region" and args.get("work") == 30000000 and args.get("items") == 15:
                    control[args["threads"]].append(b["real_time"] * SCALE[b["time_unit"]])
                if kind == "Bandwidth":
                    bandwidth[int(b.get("threads", args["threads"]))].append(b["bytes_per_second"])
                if kind in ("Cycle_Phases", "Pattern_Phases"):
                    row = phases[(kind, args["problem"], int(b.get("threads", args["threads"])))]
                    row["cycle"].append(b["real_time"] * SCALE[b["time_unit"]] * 1e3)
                    for k, v in b.items():
                        if k.startswith("ms_") or k in ("serial_ms", "busy_max", "busy_min"):
                            row[k].append(v)
                    continue
                if kind not in ("Pattern", "Cycle"):
                    continue
                key = (kind, args["problem"], args.get("params", 0), args["threads"])
                times[key].append(b["real_time"] * SCALE[b["time_unit"]])
                counters[key] = b
    median = {k: statistics.median(v) for k, v in times.items()}
    print(f"{'case':<24} {'runs':>4} {'ms':>10} {'ns/pair':>8} {'/pattern':>9} {'1 thr/all':>10}")
    for key in sorted(median, key=lambda k: (k[1], k[0] != "Pattern", -k[2], k[3] == 0)):
        kind, problem, params, threads = key
        t = median[key]
        pairs = counters[key].get("pairs", 0.0)
        per_pair = f"{t / pairs * 1e9:8.1f}" if pairs else "       -"
        pattern = median.get(("Pattern", problem, 0, threads))
        over = f"{t / pattern:9.2f}" if kind == "Cycle" and pattern else "        -"
        one = median.get((kind, problem, params, 1))
        speedup = f"{one / t:10.2f}" if threads != 1 and one else "         -"
        name = f"{kind}/{problem}" + (f"/{params}" if kind == "Cycle" else "") + f"/{threads or 'all'}"
        print(f"{name:<24} {len(times[key]):4d} {t * 1e3:10.2f} {per_pair} {over} {speedup}")
    if control:
        one = statistics.median(control[1]) if 1 in control else None
        print()
        print(f"{'control region':<24} {'runs':>4} {'ms':>10} {'1 thr/this':>10}")
        for threads in sorted(control, key=lambda t: (t == 0, t)):
            t = statistics.median(control[threads])
            speedup = f"{one / t:10.2f}" if one and threads != 1 else "         -"
            print(f"{'Region/30M/' + str(threads or 'all'):<24} {len(control[threads]):4d} {t * 1e3:10.2f} {speedup}")
    if bandwidth:
        print()
        for threads in sorted(bandwidth):
            print(f"bandwidth on {threads:2d} threads: {statistics.median(bandwidth[threads]) / 1e9:6.1f} GB/s")
    for kind, problem in sorted({(k, p) for k, p, _ in phases}):
        counts = sorted((t for k, p, t in phases if k == kind and p == problem), key=lambda t: (t == 0, t))
        if not counts:
            continue
        med = {t: {k: statistics.median(v) for k, v in phases[(kind, problem, t)].items()} for t in counts}
        names = ["cycle"] + ["ms_" + p for p in PHASES] + ["serial_ms", "busy_max", "busy_min"]
        what = "cycle" if kind == "Cycle_Phases" else "pattern calculation"
        print()
        print(f"phases of the {what} of problem {problem} (ms each; x: the one-thread time over this one)")
        print(f"{'phase':<16}" + "".join(f"{'t=' + str(t or 'all'):>16}" for t in counts))
        base = med.get(1, {})
        for k in names:
            cells = ""
            for t in counts:
                v = med[t].get(k)
                if v is None:
                    cells += f"{'-':>16}"
                    continue
                x = base.get(k, 0.0) / v if v > 0 and t != 1 and k not in ("busy_max", "busy_min") else None
                cells += f"{v:9.2f}" + (f" {x:5.1f}x" if x else "       ")
            print(f"{k:<16}{cells}")
        if 1 in med and med[1].get("cycle"):
            print(f"serial share of the one-thread {what}: {100.0 * med[1]['serial_ms'] / med[1]['cycle']:.1f} %")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
