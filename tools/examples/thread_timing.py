#!/usr/bin/python3
"""End-to-end times of ks2k on every bundled example, on one thread and on many, the runs
interleaved so that both see the same load. Each run is made in a fresh copy of the
example's folder; its wall time and its CPU time (user + system, of the program and its
threads) are taken from the operating system. Printed per example: the median wall and CPU
times at each thread count, the ratio of the medians (many over one), and the load average
of the machine over the measurement.

Usage: thread_timing.py KS2K [RUNS [THREADS]]   (defaults: 9 runs, 15 threads)"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "examples")


def examples():
    """(name, folder, job) of every example folder with a control file."""
    out = []
    for name in sorted(os.listdir(EXAMPLES)):
        folder = os.path.join(EXAMPLES, name)
        if not os.path.isdir(folder):
            continue
        pcr = [f for f in os.listdir(folder) if f.endswith(".pcr")]
        if pcr:
            out.append((name, folder, pcr[0][:-4]))
    return out


def run_once(ks2k, folder, job, threads, work):
    """Wall and CPU seconds of one run of `job` on `threads` threads in a copy of `folder`."""
    dest = os.path.join(work, "run")
    shutil.rmtree(dest, ignore_errors=True)
    shutil.copytree(folder, dest, ignore=shutil.ignore_patterns("scan"))
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    with open(os.path.join(dest, job + ".log"), "w") as log:
        start = time.perf_counter()
        proc = subprocess.Popen([ks2k, job], cwd=dest, env=env, stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    if status != 0:
        raise RuntimeError(f"{job} on {threads} threads ended with status {status}")
    return wall, usage.ru_utime + usage.ru_stime


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    ks2k = os.path.abspath(argv[1])
    runs = int(argv[2]) if len(argv) > 2 else 9
    many = int(argv[3]) if len(argv) > 3 else 15
    load_before = os.getloadavg()
    print(f"{'example':<30} {'wall 1':>8} {'wall ' + str(many):>8} {'ratio':>6} {'cpu 1':>8} "
          f"{'cpu ' + str(many):>8} {'ratio':>6}")
    worst = 0.0
    with tempfile.TemporaryDirectory(prefix="ks_thread_timing_") as work:
        for name, folder, job in examples():
            t = {1: [], many: []}
            for _ in range(runs):
                for threads in (1, many):
                    t[threads].append(run_once(ks2k, folder, job, threads, work))
            w1 = statistics.median(w for w, _ in t[1])
            wn = statistics.median(w for w, _ in t[many])
            c1 = statistics.median(c for _, c in t[1])
            cn = statistics.median(c for _, c in t[many])
            worst = max(worst, wn / w1)
            print(f"{name:<30} {w1:8.3f} {wn:8.3f} {wn / w1:6.2f} {c1:8.3f} {cn:8.3f} {cn / c1:6.2f}")
    load_after = os.getloadavg()
    print(f"largest wall ratio {worst:.2f}; load average {load_before[0]:.1f} before, {load_after[0]:.1f} after "
          f"({os.cpu_count()} cores)")


if __name__ == "__main__":
    main(sys.argv)
