#!/usr/bin/env python3
"""Runs every bot profile in both modes over every level layout and writes the balance report
(see scripts/balance).

Each process plays one profile in one mode from a stored record at a chosen level index (the
layout of that index is played first; a victory moves on to the next index, and past the last
one the layout is drawn at random), so the next process always starts at the cell and layout
with the fewest results so far. The figures come from the game's one "level result" log line
per level."""

import argparse
import concurrent.futures
import csv
import html
import json
import math
import os
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading

RESULT = re.compile(r"level result: layout (\d+), (victory|defeat), fight ([0-9.]+) s, shots (\d+), hits (\d+), "
                    r"prompts (\d+), dodges (\d+)")
LEVELS_PER_RUN = 6
PROFILES = ["perfect", "person"]
MODES = ["classic", "challenge"]
CELLS = [(p, m) for p in PROFILES for m in MODES]


def target_fight(i, n):
    """The Classic median fight the person should see on layout i of n: 20-35 s on the first,
    rising steadily to 60-90 s on the last."""
    f = i / (n - 1) if n > 1 else 0.0
    return (20 + 40 * f, 35 + 55 * f)


def target_win(i, n):
    """The Challenge win rate the person should see: at least 90 % on the first layout, falling
    steadily to 50-60 % on the last."""
    f = i / (n - 1) if n > 1 else 0.0
    return (0.9 - 0.4 * f, 1.0 - 0.4 * f)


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


def play(binary, assets, seed, start_level, count, profile, mode):
    """One headless bot process of `count` levels from a stored record at `start_level`."""
    with tempfile.TemporaryDirectory(prefix="ironroad-balance-") as data:
        db = sqlite3.connect(os.path.join(data, "settings.sqlite3"))
        db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL)")
        db.execute("INSERT INTO settings VALUES('saveKey', ?)", (json.dumps({"Level": start_level}, separators=(",", ":")),))
        db.execute("INSERT INTO settings VALUES('challenge', ?)", ("1" if mode == "challenge" else "0",))
        db.commit()
        db.close()
        out = subprocess.run([binary, "--headless", "--autoplay", profile, "--dt", "0.02", "--seed", str(seed), "--levels", str(count),
                              "--assets", assets, "--data-dir", data, "--analytics-url", "http://127.0.0.1:9/"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
    rows = []
    for line in out.stdout.splitlines():
        m = RESULT.search(line)
        if m:
            rows.append({"profile": profile, "mode": mode, "seed": seed, "start": start_level, "layout": int(m[1]), "victory": int(m[2] == "victory"),
                         "fight_s": float(m[3]), "shots": int(m[4]), "hits": int(m[5]), "prompts": int(m[6]),
                         "dodges": int(m[7])})
    if out.returncode != 0:
        raise RuntimeError("%s %s seed %d: ironroad exited with %d:\n%s" % (profile, mode, seed, out.returncode, out.stdout[-2000:]))
    return rows


def summarise(rows, names):
    table = []
    n_layouts = len(names)
    for profile, mode in CELLS:
        for i, name in enumerate(names):
            mine = [r for r in rows if r["layout"] == i and r["profile"] == profile and r["mode"] == mode]
            n = len(mine)
            wins = sum(r["victory"] for r in mine)
            lo, hi = wilson(wins, n)
            fights = [r["fight_s"] for r in mine]
            shots = sum(r["shots"] for r in mine)
            hits = sum(r["hits"] for r in mine)
            row = {
                "profile": profile, "mode": mode, "layout": i, "name": name, "levels": n, "wins": wins,
                "win_rate": wins / n if n else 0.0, "win_low": lo, "win_high": hi,
                "fight_median_s": statistics.median(fights) if fights else 0.0,
                "fight_mean_s": statistics.fmean(fights) if fights else 0.0,
                "dodges_per_level": statistics.fmean([r["dodges"] for r in mine]) if mine else 0.0,
                "prompts_per_level": statistics.fmean([r["prompts"] for r in mine]) if mine else 0.0,
                "hit_share": hits / shots if shots else 0.0,
                "target": "", "on_target": "",
            }
            # The targets are set for the person: Classic by fight length, Challenge by win rate.
            if profile == "person" and mode == "classic":
                lo_t, hi_t = target_fight(i, n_layouts)
                row["target"] = "fight %.0f-%.0f s" % (lo_t, hi_t)
                row["on_target"] = "yes" if lo_t <= row["fight_median_s"] <= hi_t else "no"
            elif profile == "person" and mode == "challenge":
                lo_t, hi_t = target_win(i, n_layouts)
                row["target"] = "win %.0f-%.0f %%" % (100 * lo_t, 100 * hi_t)
                row["on_target"] = "yes" if row["win_high"] >= lo_t and row["win_low"] <= hi_t else "no"
            elif profile == "perfect" and mode == "classic":
                row["target"] = "wins every level"
                row["on_target"] = "yes" if n and wins == n else "no"
            table.append(row)
    # Steadily harder: no Challenge layout harder than the next by more than its interval.
    for profile, mode in CELLS:
        cell = [t for t in table if t["profile"] == profile and t["mode"] == mode]
        for a, b in zip(cell, cell[1:]):
            if profile == "person" and mode == "challenge" and a["levels"] and b["levels"] and \
                    b["win_rate"] - a["win_rate"] > a["win_high"] - a["win_rate"] + 1e-9:
                a["on_target"] = "no (harder than the next)"
    return table


def plots(rows, table, names, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    n = len(names)
    x = list(range(n))
    labels = ["%d %s" % (i, name) for i, name in enumerate(names)]
    colours = {"perfect": "#4c8bd6", "person": "#d6604c"}
    files = {}

    def save(fig, name):
        fig.tight_layout()
        path = os.path.join(out, name)
        fig.savefig(path, dpi=100)
        files[name] = path

    def cell(profile, mode):
        return [t for t in table if t["profile"] == profile and t["mode"] == mode]

    def axes_pair(title):
        fig, axes = plt.subplots(1, 2, figsize=(12, 3.8), sharey=True)
        for ax, mode in zip(axes, MODES):
            ax.set_title("%s: %s" % (title, mode.capitalize()))
            ax.set_xticks(x, labels, rotation=25, ha="right", fontsize=8)
        return fig, axes

    # Win rate, both modes side by side, both profiles in each, with the person's Challenge target.
    fig, axes = axes_pair("Win rate")
    for ax, mode in zip(axes, MODES):
        for profile in PROFILES:
            c = cell(profile, mode)
            rate = [t["win_rate"] for t in c]
            err = [[max(0.0, t["win_rate"] - t["win_low"]) for t in c], [max(0.0, t["win_high"] - t["win_rate"]) for t in c]]
            ax.errorbar(x, rate, yerr=err, capsize=3, marker="o", color=colours[profile], label=profile)
        if mode == "challenge":
            band = [target_win(i, n) for i in x]
            ax.fill_between(x, [b[0] for b in band], [b[1] for b in band], color=colours["person"], alpha=0.15,
                            label="person's target")
        ax.set_ylim(0, 1.02)
        ax.legend(fontsize=8)
    axes[0].set_ylabel("win rate (95 % Wilson interval)")
    save(fig, "win_rate.png")

    # Fight length: medians with the quartiles, with the person's Classic target.
    fig, axes = axes_pair("Fight length")
    for ax, mode in zip(axes, MODES):
        for k, profile in enumerate(PROFILES):
            med, q1, q3 = [], [], []
            for i in x:
                f = sorted(r["fight_s"] for r in rows if r["layout"] == i and r["profile"] == profile and r["mode"] == mode)
                if len(f) >= 2:
                    q = statistics.quantiles(f, n=4)
                    med.append(statistics.median(f)), q1.append(q[0]), q3.append(q[2])
                else:
                    v = f[0] if f else 0.0
                    med.append(v), q1.append(v), q3.append(v)
            xs = [i + (k - 0.5) * 0.12 for i in x]
            ax.errorbar(xs, med, yerr=[[m - a for m, a in zip(med, q1)], [b - m for m, b in zip(med, q3)]], capsize=3,
                        marker="o", color=colours[profile], label=profile + " (median, quartiles)")
        if mode == "classic":
            band = [target_fight(i, n) for i in x]
            ax.fill_between(x, [b[0] for b in band], [b[1] for b in band], color=colours["person"], alpha=0.15,
                            label="person's target")
        ax.legend(fontsize=8)
    axes[0].set_ylabel("fight length (s)")
    save(fig, "fight_length.png")

    fig, axes = axes_pair("Dodge prompts / dodged per level")
    for ax, mode in zip(axes, MODES):
        for profile in PROFILES:
            c = cell(profile, mode)
            ax.plot(x, [t["prompts_per_level"] for t in c], marker="o", color=colours[profile], label=profile + " prompts")
            ax.plot(x, [t["dodges_per_level"] for t in c], marker="x", linestyle="--", color=colours[profile],
                    label=profile + " dodged")
        ax.legend(fontsize=8)
    axes[0].set_ylabel("per level")
    save(fig, "dodges.png")

    fig, axes = axes_pair("Share of shots that hit")
    for ax, mode in zip(axes, MODES):
        for profile in PROFILES:
            ax.plot(x, [t["hit_share"] for t in cell(profile, mode)], marker="o", color=colours[profile], label=profile)
        ax.set_ylim(0, 1)
        ax.legend(fontsize=8)
    axes[0].set_ylabel("hits / shots")
    save(fig, "hit_share.png")

    # One small picture of all four, for the README.
    from matplotlib.image import imread
    fig, axes = plt.subplots(4, 1, figsize=(10, 13))
    for ax, name in zip(axes.flat, ["win_rate.png", "fight_length.png", "dodges.png", "hit_share.png"]):
        ax.imshow(imread(files[name]))
        ax.axis("off")
    fig.tight_layout()
    fig.savefig(os.path.join(out, "overview.png"), dpi=60)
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


def table_cells(table):
    head = ["profile", "mode", "layout", "levels", "win rate", "95 % interval", "fight median (s)", "fight mean (s)",
            "prompts / level", "dodges / level", "hit share", "target", "on target"]
    cells = [[t["profile"], t["mode"], f"{t['layout']} {t['name']}", str(t["levels"]), f"{t['win_rate']:.3f}",
              f"{t['win_low']:.3f} - {t['win_high']:.3f}", f"{t['fight_median_s']:.1f}", f"{t['fight_mean_s']:.1f}",
              f"{t['prompts_per_level']:.2f}", f"{t['dodges_per_level']:.2f}", f"{t['hit_share']:.3f}", t["target"],
              t["on_target"]] for t in table]
    return head, cells


def write_markdown(table, path, per_layout, total):
    head, cells = table_cells(table)
    with open(path, "w") as f:
        f.write(f"Balance: {total} levels, {per_layout} or more of every layout in each profile and mode, headless at "
                f"0.02 s a frame (`scripts/balance {per_layout}`).\n\n")
        f.write("| " + " | ".join(head) + " |\n|" + "---|" * len(head) + "\n")
        for c in cells:
            f.write("| " + " | ".join(c) + " |\n")


def write_report(rows, table, files, out, per_layout):
    head, cells = table_cells(table)
    write_markdown(table, os.path.join(out, "table.md"), per_layout, len(rows))
    rows_html = "\n".join("<tr>" + "".join(f"<td>{html.escape(c)}</td>" for c in cs) + "</tr>" for cs in cells)
    images = "\n".join(f'<figure><img src="{name}" alt="{name}"></figure>' for name in files)
    page = f"""<!doctype html>
<html><head><meta charset="utf-8"><title>Ironroad balance report</title>
<style>body{{font-family:sans-serif;margin:2em}} table{{border-collapse:collapse}} td,th{{border:1px solid #aaa;padding:4px 8px;text-align:right}}
figure{{display:block;margin:0.5em}}</style></head><body>
<h1>Ironroad balance report</h1>
<p>Every bot profile (perfect; person: a thumb's aim error, human reactions, bursts with lifts) played
{per_layout} or more levels of every layout in both modes ({len(rows)} levels in all), headless at 0.02 s a frame.
The shaded bands are the person's targets: in Classic a median fight of 20-35 s on the first layout rising to
60-90 s on the last, in Challenge a win rate from at least 90 % falling to 50-60 %; the perfect bot wins every
Classic level. Raw figures: <a href="levels.csv">levels.csv</a> (one level a row), <a href="summary.csv">summary.csv</a>.</p>
{images}
<table><tr>{''.join(f'<th>{html.escape(h)}</th>' for h in head)}</tr>
{rows_html}</table>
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
    ap.add_argument("--docs", help="also write the summary (balance.md) and the overview picture (balance.png) there")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    names = layout_names(a.assets)
    if not names:
        sys.exit("balance: no level layouts found in " + a.assets)
    binary, assets = os.path.abspath(a.binary), os.path.abspath(a.assets)

    rows, lock = [], threading.Lock()
    keys = [(c, i) for c in CELLS for i in range(len(names))]
    counts = {k: 0 for k in keys}
    planned = {k: 0 for k in keys}
    seed = [1000]

    def next_job():
        # The cell and layout with the fewest results and runs under way, until every one has enough.
        with lock:
            need = [k for k in keys if counts[k] + planned[k] < a.levels]
            if not need:
                return None
            key = min(need, key=lambda k: counts[k] + planned[k])
            planned[key] += LEVELS_PER_RUN
            seed[0] += 1
            return seed[0], key

    def worker():
        while True:
            job = next_job()
            if job is None:
                return
            s, key = job
            (profile, mode), start = key
            got = play(binary, assets, s, start, LEVELS_PER_RUN, profile, mode)
            with lock:
                planned[key] -= LEVELS_PER_RUN
                rows.extend(got)
                for r in got:
                    k = ((r["profile"], r["mode"]), r["layout"])
                    if k in counts:
                        counts[k] += 1
                done = sum(min(c, a.levels) for c in counts.values())
                print(f"\rbalance: {done}/{a.levels * len(keys)} levels", end="", file=sys.stderr, flush=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for f in [pool.submit(worker) for _ in range(a.jobs)]:
            f.result()
    print(file=sys.stderr)
    rows.sort(key=lambda r: (PROFILES.index(r["profile"]), MODES.index(r["mode"]), r["seed"], r["layout"]))
    table = summarise(rows, names)
    write_csv(rows, table, a.out)  # the raw figures first: they survive a plotting failure
    files = plots(rows, table, names, a.out)
    write_report(rows, table, files, a.out, a.levels)
    if a.docs:
        os.makedirs(a.docs, exist_ok=True)
        write_markdown(table, os.path.join(a.docs, "balance.md"), a.levels, len(rows))
        shutil.copyfile(os.path.join(a.out, "overview.png"), os.path.join(a.docs, "balance.png"))
    print(open(os.path.join(a.out, "table.md")).read())
    print("balance: wrote " + os.path.join(a.out, "report.html"))


if __name__ == "__main__":
    main()
