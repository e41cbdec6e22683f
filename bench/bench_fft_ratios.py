#!/usr/bin/env python3
"""Table of time ratios ours / FFTW from one or more JSON outputs of bench_fft
(--benchmark_format=json or --benchmark_out=...). Each case's time is the
median over all runs and repetitions found in the files given."""
import json
import statistics
import sys
from collections import defaultdict

PEERS = {"Ours_Core_1D": "FFTW_1D", "Ours_MultiDim_1D": "FFTW_1D",
         "Ours_MultiDim_3D": "FFTW_3D", "Ours_HFFT_3D": "FFTW_3D"}
SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def main(paths):
    times = defaultdict(list)
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                    continue
                name = b["name"].split("/", 1)
                kind, args = name[0][3:], name[1] if len(name) > 1 else ""
                times[(kind, args)].append(b["real_time"] * SCALE[b["time_unit"]])
    print("| case | size | threads | ours (us) | FFTW (us) | ratio |")
    print("|---|---|---|---|---|---|")
    for (kind, args), ts in sorted(times.items(), key=lambda kv: (kv[0][0], kv[0][1].split("/")[-1],
                                                                [int(a) for a in kv[0][1].split("/")[:-1]])):
        if kind not in PEERS or (PEERS[kind], args) not in times:
            continue
        ours = statistics.median(ts)
        peer = statistics.median(times[(PEERS[kind], args)])
        parts = args.split("/")
        print(f"| {kind} | {'x'.join(parts[:-1])} | {parts[-1]} | {ours * 1e6:.2f} | {peer * 1e6:.2f} | "
              f"{ours / peer:.2f} |")


if __name__ == "__main__":
    main(sys.argv[1:])
