#!/usr/bin/env python3
"""Tables of time ratios pass / dsyrk (the per-point pass and the pass by blocks) and of
the block update / dsyrk on one block, from the JSON output of bench_normal_equations
(--benchmark_out=... --benchmark_out_format=json). For each size and thread count the
fastest repetition of each side is taken (on a shared machine the slower ones measure the
other work on it), and the ratio is pass time over dsyrk time."""
import json
import sys
from collections import defaultdict

SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def main(path):
    best = defaultdict(lambda: float("inf"))
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type") == "aggregate":
                continue
            kind, points, params, threads = b["run_name"].split("/")[:4]
            t = b["real_time"] * SCALE[b["time_unit"]]
            key = (kind, int(points), int(params), int(threads))
            best[key] = min(best[key], t)
    for pass_kind, floor_kind, rows_name in (("Pass", "Dsyrk", "points"), ("Blocks", "Dsyrk", "points"),
                                             ("Kernel", "Block_Dsyrk", "rows")):
        print(f"{pass_kind} against {floor_kind}")
        print(f"{rows_name:>7} {'params':>6} {'threads':>7} {'pass ms':>11} {'dsyrk ms':>11} {'ratio':>7}")
        for (kind, points, params, threads), t in sorted(best.items(), key=lambda kv: kv[0][1:]):
            if kind != pass_kind:
                continue
            floor = best.get((floor_kind, points, params, threads))
            ratio = f"{t / floor:7.4f}" if floor else "      -"
            fms = f"{floor * 1e3:11.5f}" if floor else "          -"
            print(f"{points:7d} {params:6d} {threads or 'all':>7} {t * 1e3:11.5f} {fms} {ratio}")


if __name__ == "__main__":
    main(sys.argv[1])
