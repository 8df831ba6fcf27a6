#!/usr/bin/env python3
"""Reads the CSV file that bench_csv made with Python's csv module, for the
comparison with CSV::LoadCSVFile: time (best of five) and peak memory of
csv.reader into a list of rows and of csv.DictReader into a list of dicts.

    python3 bench/csv_python.py [file]   (default: $TMPDIR/tallix-bench-50mb.csv)
"""
import csv
import gc
import os
import sys
import tempfile
import time


def status_kb(field):
    """Kilobytes of a field ("VmRSS:", "VmHWM:") of /proc/self/status."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field):
                return int(line.split()[1])
    return 0


def reset_peak():
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")


def load_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def load_dicts(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f, fieldnames=["Session", "Remote", "Name"]))


def measure(name, load, path):
    best = None
    for _ in range(5):
        start = time.perf_counter()
        rows = load(path)
        elapsed = time.perf_counter() - start
        count = len(rows)
        del rows
        gc.collect()
        best = elapsed if best is None else min(best, elapsed)
    gc.collect()
    reset_peak()
    before = status_kb("VmRSS:")
    rows = load(path)
    peak = (status_kb("VmHWM:") - before) * 1024
    del rows
    gc.collect()
    size = os.path.getsize(path)
    print(f"{name:22s} {best * 1000:8.0f} ms  {count} records  peak {peak / 1e6:7.1f} MB "
          f"({peak / size:.2f}x the file)")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(tempfile.gettempdir(), "tallix-bench-50mb.csv")
    size = os.path.getsize(path)
    start = time.perf_counter()
    for _ in range(5):
        with open(path, "rb") as f:
            f.read()
    print(f"file {path}: {size / 1e6:.1f} MB; plain read {(time.perf_counter() - start) / 5 * 1000:.0f} ms")
    measure("csv.reader", load_rows, path)
    measure("csv.DictReader", load_dicts, path)


if __name__ == "__main__":
    main()
