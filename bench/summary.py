#!/usr/bin/env python3
"""Prints each benchmark figure beside its floor and their ratio (medians paired with medians,
mins with mins), the scaling tables and the heap allocations; with --results FILE it also
writes them as Markdown, with the run's commit, machine, repeats and load average, and the
outside figures (window, allocations counted from outside) appended from their logs.

Reads the JSON that Google Benchmark writes with --benchmark_out (every repetition kept)."""
import argparse
import json
import statistics

# figure, floor, what the ratio means, goal (None: no goal)
PAIRS = [
    ("BM_GameFrameBusyFight", "BM_BareFloorSameWork", "fight frame / the recorded fight replayed on bare Bullet", 1.5),
    ("BM_PhysicsLayerStep", "BM_BareBulletStep", "physics layer step / careful bare Bullet step", 1.1),
    ("BM_GameStatePass", "BM_BareVirtualLoop", "a state's per-frame pass / bare virtual loop", None),
    ("BM_ColdStartToFirstFrame", "BM_ColdStartEmptyLinkedProgram",
     "cold start, fresh data folder / empty program linked to the same libraries", None),
    ("BM_ColdStartExistingDataFolder", "BM_ColdStartEmptyLinkedProgram",
     "cold start, existing data folder / empty program linked to the same libraries", None),
    ("BM_ColdStartToFirstFrame", "BM_ColdStartEmptyProgram", "cold start, fresh data folder / /bin/true (libc alone)", None),
]
# figure, base, what their difference is
DIFFERENCES = []
# A hand-written section of the results file that a new run keeps as it stands: the measured
# decisions (what removing a mechanism did to the figures), which a normal run does not repeat.
KEPT_SECTION = "## Mechanisms kept or removed"
COUNTERS = ["allocs_per_frame", "allocating_frames", "allocs_per_step", "allocs_per_pass", "allocs/frame"]
# prefix, what one item is, the counter naming the count
SCALING = [
    ("BM_GameFrameWithBullets/", "free bullet (flying beside the truck, touching nothing)"),
    ("BM_GameFrameBulletsHitting/", "bullet streaming into an enemy (hits, hit effects, removals)"),
    ("BM_GameFrameWithEnemies/", "enemy on the ground beside the road"),
    ("BM_GameFrameWithKinematicEnemies/", "enemy held kinematic beside the road"),
    ("BM_GameFrameWithEffects/", "live hit effect"),
]
BASE = "BM_GameFrameBusyFight"


def load(path):
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"]).split("/manual_time")[0].split("/iterations:")[0]
        runs.setdefault(name, []).append(b)
    return data.get("context", {}), runs


def fmt(us):
    return f"{us / 1000:.3f} ms" if us >= 1000 else f"{us:.2f} us"


class Summary:
    def __init__(self, runs):
        self.runs = runs

    def times(self, name):
        # Every figure in microseconds.
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
        return [r["real_time"] * scale[r.get("time_unit", "ns")] for r in self.runs.get(name, [])]

    def iterations(self, name):
        return sorted({int(r.get("iterations", 0)) for r in self.runs.get(name, [])})

    def counter(self, name, key):
        values = [r[key] for r in self.runs.get(name, []) if key in r]
        return statistics.median(values) if values else None

    def pairs(self):
        rows = []
        for figure, floor, what, goal in PAIRS:
            a, b = self.times(figure), self.times(floor)
            if a and b:
                rows.append((figure, floor, what, goal, a, b, statistics.median(a) / statistics.median(b), min(a) / min(b)))
        return rows

    def scaling(self, prefix):
        base = self.times(BASE)
        rows = []
        names = [n for n in self.runs if n.startswith(prefix)]
        for name in sorted(names, key=lambda n: int(n[len(prefix):].split("/")[0])):
            n = int(name[len(prefix):].split("/")[0])
            t = self.times(name)
            if base and t:
                rows.append((n, t, (statistics.median(t) - statistics.median(base)) / n, (min(t) - min(base)) / n))
        return rows

    def text(self):
        out = ["", f"{'figure':44} {'median':>11} {'min':>11} | {'floor':44} {'median':>11} {'min':>11} | ratio median / min"]
        for figure, floor, what, goal, a, b, rm, rn in self.pairs():
            out.append(f"{figure:44} {fmt(statistics.median(a)):>11} {fmt(min(a)):>11} | {floor:44} "
                       f"{fmt(statistics.median(b)):>11} {fmt(min(b)):>11} | {rm:.2f} / {rn:.2f}   ({what})")
        for figure, base, what in DIFFERENCES:
            a, b = self.times(figure), self.times(base)
            if a and b:
                out.append(f"{figure:44} {fmt(statistics.median(a)):>11} {fmt(min(a)):>11} | {base:44} "
                           f"{fmt(statistics.median(b)):>11} {fmt(min(b)):>11} | difference "
                           f"{fmt(statistics.median(a) - statistics.median(b))}   ({what})")
        for prefix, what in SCALING:
            for n, t, per, per_min in self.scaling(prefix):
                out.append(f"{prefix + str(n):44} {fmt(statistics.median(t)):>11} {fmt(min(t)):>11} | "
                           f"per {what.split(' (')[0]} above the fight frame: {per:.2f} / {per_min:.2f} us")
        out += ["", "heap allocations, whole process (median of the repeats):"]
        for name in self.runs:
            for c in COUNTERS:
                v = self.counter(name, c)
                if v is not None:
                    out.append(f"  {name:50} {c:20} {v:8.2f}")
        return "\n".join(out)

    def markdown(self, head, outside):
        md = ["# Benchmark results", "",
              "Written by `scripts/bench`; do not edit by hand (`bench/README.md` says what each floor does and why).",
              "Times are medians of the repeats with the min in brackets; ratios pair medians with medians (mins with",
              "mins in brackets).", ""]
        md += [f"- {k}: {v}" for k, v in head]
        md += ["", "## Figures against their floors", "",
               "| figure | time | its floor | time | ratio | goal | iterations (figure / floor) |", "|---|---|---|---|---|---|---|"]
        for figure, floor, what, goal, a, b, rm, rn in self.pairs():
            verdict = "" if goal is None else f"{goal}: {'met' if rm <= goal else 'not met'}"
            iters = f"{'/'.join(map(str, self.iterations(figure)))} / {'/'.join(map(str, self.iterations(floor)))}"
            md.append(f"| {what.split(' / ')[0]} (`{figure}`) | {fmt(statistics.median(a))} ({fmt(min(a))}) | "
                      f"`{floor}` | {fmt(statistics.median(b))} ({fmt(min(b))}) | **{rm:.2f}** ({rn:.2f}) | {verdict} | {iters} |")
        for figure, base, what in DIFFERENCES:
            a, b = self.times(figure), self.times(base)
            if a and b:
                md.append(f"| {what} | {fmt(statistics.median(a))} ({fmt(min(a))}) | `{base}` | {fmt(statistics.median(b))} "
                          f"({fmt(min(b))}) | difference **{fmt(statistics.median(a) - statistics.median(b))}** | | |")
        md += ["", "## Scaling: the fight frame with more of each", "",
               "Each row is a fight frame with N more; the cost of one is (frame - fight frame) / N.", ""]
        for prefix, what in SCALING:
            rows = self.scaling(prefix)
            if not rows:
                continue
            md += [f"Per {what}:", "", "| N | frame | per one above the fight frame |", "|---|---|---|"]
            md.append(f"| 0 | {fmt(statistics.median(self.times(BASE)))} ({fmt(min(self.times(BASE)))}) | |")
            for n, t, per, per_min in rows:
                md.append(f"| {n:,} | {fmt(statistics.median(t))} ({fmt(min(t))}) | {per:.2f} us ({per_min:.2f}) |")
            md.append("")
        md += ["## Heap allocations inside the benchmark program (whole process, median of the repeats)", "",
               "| benchmark | counter | value |", "|---|---|---|"]
        for name in self.runs:
            for c in COUNTERS:
                v = self.counter(name, c)
                if v is not None:
                    md.append(f"| `{name}` | {c} | {v:.3f} |")
        md.append("")
        md += ["## Scene sizes (median of the repeats)", "", "| benchmark | bodies | colliders | components |", "|---|---|---|---|"]
        for name in self.runs:
            b = self.counter(name, "bodies")
            if b is not None:
                c, k = self.counter(name, "colliders"), self.counter(name, "components")
                md.append(f"| `{name}` | {b:.0f} | {'' if c is None else f'{c:.0f}'} | {'' if k is None else f'{k:.0f}'} |")
        md.append("")
        for title, path in outside:
            try:
                text = open(path).read().strip()
            except OSError:
                continue
            if text:
                md += [f"## {title}", "", "```", text, "```", ""]
        return "\n".join(md)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("json")
    p.add_argument("--results", help="write the Markdown results file here")
    p.add_argument("--head", action="append", default=[], help="KEY=VALUE lines for the results file's head")
    p.add_argument("--outside", action="append", default=[], help="TITLE=LOG: an outside figure's log, appended")
    args = p.parse_args()
    context, runs = load(args.json)
    s = Summary(runs)
    print(s.text())
    if args.results:
        head = [tuple(h.split("=", 1)) for h in args.head]
        reps = sorted({len(v) for v in runs.values()})
        head.append(("repeats per benchmark", "/".join(map(str, reps))))
        if context.get("load_avg"):
            head.append(("load average after the benchmark program", ", ".join(f"{x:.2f}" for x in context["load_avg"])))
        outside = [tuple(o.split("=", 1)) for o in args.outside]
        kept = ""
        try:
            old = open(args.results).read()
            at = old.find(KEPT_SECTION)
            if at >= 0:
                end = old.find("\n## ", at + len(KEPT_SECTION))
                kept = old[at:] if end < 0 else old[at:end + 1]
        except OSError:
            pass
        text = s.markdown(head, outside)
        if kept:
            text = text.rstrip("\n") + "\n\n" + kept.rstrip("\n")
        with open(args.results, "w") as f:
            f.write(text + "\n")
        print(f"\nresults written to {args.results}")


if __name__ == "__main__":
    main()
