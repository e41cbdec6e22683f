#!/usr/bin/env python3
"""Table of time ratios ours / FFTW from the JSON outputs of several runs of
bench_fft (--benchmark_out=... --benchmark_out_format=json). In each run a
case's ratio is taken against FFTW's time for the same size in the same run;
the table gives the medians over the runs (and repetitions) of the times and
of the ratios, and the spread of the ratios."""
import json
import statistics
import sys
from collections import defaultdict

PEERS = {"Ours_Core_1D": "FFTW_1D", "Ours_MultiDim_1D": "FFTW_1D",
         "Ours_MultiDim_3D": "FFTW_3D", "Ours_HFFT_3D": "FFTW_3D"}
SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def read_run(path):
    """(kind, args) -> list of real times in seconds, for one run."""
    times = defaultdict(list)
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                continue
            name = b["name"].split("/", 1)
            times[(name[0][3:], name[1] if len(name) > 1 else "")].append(
                b["real_time"] * SCALE[b["time_unit"]])
    return times


def sort_key(key):
    kind, args = key
    parts = args.split("/")
    return (kind, int(parts[-1]), [int(a) for a in parts[:-1]])


def main(paths):
    ours, peer, ratios = defaultdict(list), defaultdict(list), defaultdict(list)
    for path in paths:
        run = read_run(path)
        for (kind, args), ts in run.items():
            if kind not in PEERS or (PEERS[kind], args) not in run:
                continue
            o, p = statistics.median(ts), statistics.median(run[(PEERS[kind], args)])
            ours[(kind, args)].append(o)
            peer[(kind, args)].append(p)
            ratios[(kind, args)].append(o / p)
    print("| case | size | threads | ours (us) | FFTW (us) | ratio (median) | ratios (min-max) | runs |")
    print("|---|---|---|---|---|---|---|---|")
    for key in sorted(ratios, key=sort_key):
        kind, args = key
        parts = args.split("/")
        r = ratios[key]
        print(f"| {kind} | {'x'.join(parts[:-1])} | {parts[-1]} | {statistics.median(ours[key]) * 1e6:.2f} | "
              f"{statistics.median(peer[key]) * 1e6:.2f} | {statistics.median(r):.2f} | "
              f"{min(r):.2f}-{max(r):.2f} | {len(r)} |")


if __name__ == "__main__":
    main(sys.argv[1:])
