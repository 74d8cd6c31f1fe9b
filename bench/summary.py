#!/usr/bin/env python3
"""Prints each benchmark figure beside its floor and their ratio, min and median of the repeats.

Reads the JSON that Google Benchmark writes with --benchmark_out (every repetition kept)."""
import json
import statistics
import sys

# figure, floor, what the ratio means
PAIRS = [
    ("BM_GameFrameBusyFight", "BM_BareFloorSameWork", "fight frame / the same fight on bare Bullet"),
    ("BM_PhysicsLayerStep", "BM_BareBulletStep", "physics layer step / careful bare Bullet step"),
    ("BM_GameStatePass", "BM_BareVirtualLoop", "a state's per-frame pass / bare virtual loop"),
    ("BM_ColdStartToFirstFrame", "BM_ColdStartEmptyProgram", "cold start, fresh data folder / empty program"),
]
COUNTERS = ["allocs_per_frame", "allocating_frames", "allocs_per_step", "allocs_per_pass", "allocs/frame"]
BULLETS = "BM_GameFrameWithBullets/"


def main(path):
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"]).split("/manual_time")[0].split("/iterations:")[0]
        runs.setdefault(name, []).append(b)

    def times(name):
        # Every figure in microseconds.
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
        return [r["real_time"] * scale[r.get("time_unit", "ns")] for r in runs.get(name, [])]

    def fmt(us):
        return f"{us / 1000:.3f} ms" if us >= 1000 else f"{us:.2f} us"

    print()
    print(f"{'figure':44} {'min':>11} {'median':>11} | {'floor':44} {'min':>11} {'median':>11} | ratio min / median")
    for figure, floor, what in PAIRS:
        a, b = times(figure), times(floor)
        if not a or not b:
            print(f"{figure:44} (not run) | {floor}")
            continue
        ra, rb = min(a) / min(b), statistics.median(a) / statistics.median(b)
        print(f"{figure:44} {fmt(min(a)):>11} {fmt(statistics.median(a)):>11} | {floor:44} {fmt(min(b)):>11} "
              f"{fmt(statistics.median(b)):>11} | {ra:.2f} / {rb:.2f}   ({what})")
    base = times("BM_GameFrameBusyFight")
    for name in sorted((n for n in runs if n.startswith(BULLETS)), key=lambda n: int(n[len(BULLETS):].split("/")[0])):
        n = int(name[len(BULLETS):].split("/")[0])
        t = times(name)
        if base and t:
            print(f"{name:44} {fmt(min(t)):>11} {fmt(statistics.median(t)):>11} | per live bullet above the fight frame: "
                  f"{(min(t) - min(base)) / n:.2f} / {(statistics.median(t) - statistics.median(base)) / n:.2f} us (goal 1 us)")
    print()
    print("heap allocations, whole process (median of the repeats):")
    for name, rs in runs.items():
        for c in COUNTERS:
            values = [r[c] for r in rs if c in r]
            if values:
                print(f"  {name:50} {c:20} {statistics.median(values):8.2f}")


if __name__ == "__main__":
    main(sys.argv[1])
