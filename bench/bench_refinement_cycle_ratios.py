#!/usr/bin/env python3
"""Table of the cycle's ratios from the JSON output of bench_refinement_cycle
(--benchmark_out=... --benchmark_out_format=json), one file or several (runs made one after
the other, so that each case's runs are interleaved with the others'). Each case takes the
median of all its runs (repetitions and files). Printed per problem and thread count: the
pattern calculation, the cycles, the time per point-reflection pair, the cycle over the
pattern calculation, and per case one thread over all threads.

Usage: bench_refinement_cycle_ratios.py RUN.json [RUN.json ...]"""
import json
import statistics
import sys
from collections import defaultdict

SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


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
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                    continue
                kind, args = case_of(b["run_name"])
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
        speedup = f"{one / t:10.2f}" if threads == 0 and one else "         -"
        name = f"{kind}/{problem}" + (f"/{params}" if kind == "Cycle" else "") + f"/{threads or 'all'}"
        print(f"{name:<24} {len(times[key]):4d} {t * 1e3:10.2f} {per_pair} {over} {speedup}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
