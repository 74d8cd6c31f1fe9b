#!/usr/bin/env python3
"""Runs the bot over every level layout and writes the balance report (see scripts/balance).

Each process starts from a stored record at a chosen level index (the layout of that index is
played first; a victory moves on to the next index, and past the last one the layout is drawn
at random), so the next process always starts at the layout with the fewest results so far.
The figures come from the game's one "level result" log line per level."""

import argparse
import concurrent.futures
import csv
import html
import json
import math
import os
import re
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading

RESULT = re.compile(r"level result: layout (\d+), (victory|defeat), fight ([0-9.]+) s, shots (\d+), hits (\d+), "
                    r"prompts (\d+), dodges (\d+)")
LEVELS_PER_RUN = 6


def layout_names(assets):
    """The layouts of the level spawner of scene 0, by the names of their template files."""
    scenes = json.load(open(os.path.join(assets, "scenes.json")))["scenes"]
    scene = json.load(open(os.path.join(assets, scenes[0])))

    def walk(node):
        if isinstance(node, dict):
            if node.get("class") == "LevelSpawnSystem":
                return node.get("PrefabLevel", [])
            for v in node.values():
                found = walk(v)
                if found is not None:
                    return found
        elif isinstance(node, list):
            for v in node:
                found = walk(v)
                if found is not None:
                    return found
        return None

    prefabs = walk(scene) or []
    return [os.path.splitext(os.path.basename(p.get("template", "layout %d" % i)))[0] for i, p in enumerate(prefabs)]


def wilson(wins, n, z=1.96):
    if n == 0:
        return (0.0, 0.0)
    p = wins / n
    d = 1 + z * z / n
    centre = (p + z * z / (2 * n)) / d
    half = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / d
    return (max(0.0, centre - half), min(1.0, centre + half))


def play(binary, assets, seed, start_level, count):
    """One headless bot process of `count` levels from a stored record at `start_level`."""
    with tempfile.TemporaryDirectory(prefix="ironroad-balance-") as data:
        db = sqlite3.connect(os.path.join(data, "settings.sqlite3"))
        db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL)")
        db.execute("INSERT INTO settings VALUES('saveKey', ?)", (json.dumps({"Level": start_level}, separators=(",", ":")),))
        db.commit()
        db.close()
        out = subprocess.run([binary, "--headless", "--autoplay", "--dt", "0.02", "--seed", str(seed), "--levels", str(count),
                              "--assets", assets, "--data-dir", data, "--analytics-url", "http://127.0.0.1:9/"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
    rows = []
    for line in out.stdout.splitlines():
        m = RESULT.search(line)
        if m:
            rows.append({"seed": seed, "start": start_level, "layout": int(m[1]), "victory": int(m[2] == "victory"),
                         "fight_s": float(m[3]), "shots": int(m[4]), "hits": int(m[5]), "prompts": int(m[6]),
                         "dodges": int(m[7])})
    if out.returncode != 0:
        raise RuntimeError("seed %d: ironroad exited with %d:\n%s" % (seed, out.returncode, out.stdout[-2000:]))
    return rows


def summarise(rows, names):
    table = []
    for i, name in enumerate(names):
        mine = [r for r in rows if r["layout"] == i]
        n = len(mine)
        wins = sum(r["victory"] for r in mine)
        lo, hi = wilson(wins, n)
        fights = [r["fight_s"] for r in mine]
        shots = sum(r["shots"] for r in mine)
        hits = sum(r["hits"] for r in mine)
        table.append({
            "layout": i, "name": name, "levels": n, "wins": wins,
            "win_rate": wins / n if n else 0.0, "win_low": lo, "win_high": hi,
            "fight_median_s": statistics.median(fights) if fights else 0.0,
            "fight_mean_s": statistics.fmean(fights) if fights else 0.0,
            "dodges_per_level": statistics.fmean([r["dodges"] for r in mine]) if mine else 0.0,
            "prompts_per_level": statistics.fmean([r["prompts"] for r in mine]) if mine else 0.0,
            "hit_share": hits / shots if shots else 0.0,
        })
    return table


def plots(rows, table, names, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    labels = ["%d %s" % (t["layout"], t["name"]) for t in table]
    x = range(len(table))
    files = {}

    def save(fig, name):
        fig.tight_layout()
        path = os.path.join(out, name)
        fig.savefig(path, dpi=100)
        files[name] = path

    fig, ax = plt.subplots(figsize=(7, 3.6))
    rates = [t["win_rate"] for t in table]
    err = [[max(0.0, t["win_rate"] - t["win_low"]) for t in table], [max(0.0, t["win_high"] - t["win_rate"]) for t in table]]
    ax.bar(x, rates, yerr=err, capsize=4, color="#4c8bd6")
    ax.set_xticks(list(x), labels, rotation=20, ha="right")
    ax.set_ylim(0, 1)
    ax.set_ylabel("win rate (95 % Wilson interval)")
    ax.set_title("Win rate per layout")
    save(fig, "win_rate.png")

    fig, ax = plt.subplots(figsize=(7, 3.6))
    data = [[r["fight_s"] for r in rows if r["layout"] == t["layout"]] or [0] for t in table]
    ax.boxplot(data, labels=labels, showfliers=False)
    ax.set_ylabel("fight length (s)")
    ax.set_title("Fight length per layout")
    plt.setp(ax.get_xticklabels(), rotation=20, ha="right")
    save(fig, "fight_length.png")

    fig, ax = plt.subplots(figsize=(7, 3.6))
    w = 0.4
    ax.bar([i - w / 2 for i in x], [t["prompts_per_level"] for t in table], w, label="dodge prompts", color="#d6a04c")
    ax.bar([i + w / 2 for i in x], [t["dodges_per_level"] for t in table], w, label="dodged", color="#4cd68b")
    ax.set_xticks(list(x), labels, rotation=20, ha="right")
    ax.set_ylabel("per level")
    ax.set_title("Dodges per level")
    ax.legend()
    save(fig, "dodges.png")

    fig, ax = plt.subplots(figsize=(7, 3.6))
    ax.bar(x, [t["hit_share"] for t in table], color="#d64c6a")
    ax.set_xticks(list(x), labels, rotation=20, ha="right")
    ax.set_ylim(0, 1)
    ax.set_ylabel("hits / shots")
    ax.set_title("Share of shots that hit")
    save(fig, "hit_share.png")

    # One small picture of all four, for the README.
    from matplotlib.image import imread
    fig, axes = plt.subplots(2, 2, figsize=(10, 5.6))
    for ax, name in zip(axes.flat, ["win_rate.png", "fight_length.png", "dodges.png", "hit_share.png"]):
        ax.imshow(imread(files[name]))
        ax.axis("off")
    fig.tight_layout()
    fig.savefig(os.path.join(out, "overview.png"), dpi=70)
    return files


def write_csv(rows, table, out):
    with open(os.path.join(out, "levels.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0].keys()))
        w.writeheader()
        w.writerows(rows)
    with open(os.path.join(out, "summary.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(table[0].keys()))
        w.writeheader()
        w.writerows(table)


def write_report(rows, table, files, out, per_layout):
    head = ["layout", "levels", "win rate", "95 % interval", "fight median (s)", "fight mean (s)", "prompts / level",
            "dodges / level", "hit share"]
    cells = [[f"{t['layout']} {t['name']}", str(t["levels"]), f"{t['win_rate']:.3f}", f"{t['win_low']:.3f} - {t['win_high']:.3f}",
              f"{t['fight_median_s']:.1f}", f"{t['fight_mean_s']:.1f}", f"{t['prompts_per_level']:.2f}",
              f"{t['dodges_per_level']:.2f}", f"{t['hit_share']:.3f}"] for t in table]
    with open(os.path.join(out, "table.md"), "w") as f:
        f.write("| " + " | ".join(head) + " |\n|" + "---|" * len(head) + "\n")
        for c in cells:
            f.write("| " + " | ".join(c) + " |\n")
    rows_html = "\n".join("<tr>" + "".join(f"<td>{html.escape(c)}</td>" for c in cs) + "</tr>" for cs in cells)
    images = "\n".join(f'<figure><img src="{name}" alt="{name}"></figure>' for name in files)
    page = f"""<!doctype html>
<html><head><meta charset="utf-8"><title>Ironroad balance report</title>
<style>body{{font-family:sans-serif;margin:2em}} table{{border-collapse:collapse}} td,th{{border:1px solid #aaa;padding:4px 8px;text-align:right}}
figure{{display:inline-block;margin:0.5em}}</style></head><body>
<h1>Ironroad balance report</h1>
<p>The bot played {len(rows)} levels ({per_layout} or more of every layout), headless at 0.02 s a frame.
Raw figures: <a href="levels.csv">levels.csv</a> (one level a row), <a href="summary.csv">summary.csv</a>.</p>
<table><tr>{''.join(f'<th>{html.escape(h)}</th>' for h in head)}</tr>
{rows_html}</table>
{images}
</body></html>
"""
    with open(os.path.join(out, "report.html"), "w") as f:
        f.write(page)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--levels", type=int, default=2000, help="levels of every layout")
    ap.add_argument("--binary", required=True)
    ap.add_argument("--assets", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    names = layout_names(a.assets)
    if not names:
        sys.exit("balance: no level layouts found in " + a.assets)
    binary, assets = os.path.abspath(a.binary), os.path.abspath(a.assets)

    rows, lock = [], threading.Lock()
    counts = [0] * len(names)
    planned = [0] * len(names)
    seed = [1000]

    def next_job():
        # The layout with the fewest results and runs under way, until every one has enough.
        with lock:
            need = [i for i in range(len(names)) if counts[i] + planned[i] < a.levels]
            if not need:
                return None
            start = min(need, key=lambda i: counts[i] + planned[i])
            planned[start] += LEVELS_PER_RUN
            seed[0] += 1
            return seed[0], start

    def worker():
        while True:
            job = next_job()
            if job is None:
                return
            s, start = job
            got = play(binary, assets, s, start, LEVELS_PER_RUN)
            with lock:
                planned[start] -= LEVELS_PER_RUN
                rows.extend(got)
                for r in got:
                    if r["layout"] < len(counts):
                        counts[r["layout"]] += 1
                done = sum(min(c, a.levels) for c in counts)
                print(f"\rbalance: {done}/{a.levels * len(names)} levels  " +
                      " ".join(f"{i}:{c}" for i, c in enumerate(counts)), end="", file=sys.stderr, flush=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for f in [pool.submit(worker) for _ in range(a.jobs)]:
            f.result()
    print(file=sys.stderr)
    rows.sort(key=lambda r: (r["seed"], r["layout"]))
    table = summarise(rows, names)
    write_csv(rows, table, a.out)  # the raw figures first: they survive a plotting failure
    files = plots(rows, table, names, a.out)
    write_report(rows, table, files, a.out, a.levels)
    print(open(os.path.join(a.out, "table.md")).read())
    print("balance: wrote " + os.path.join(a.out, "report.html"))


if __name__ == "__main__":
    main()
