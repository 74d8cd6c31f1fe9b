#!/usr/bin/env python3
"""Turns `callgrind_annotate --inclusive=yes` output into a table of instructions per frame by
function (inclusive), the benchmark library's and the C runtime's rows left out.
Arguments: ANNOTATE_OUTPUT FRAMES [ROWS]."""
import re
import sys

path, frames = sys.argv[1], int(sys.argv[2])
rows = int(sys.argv[3]) if len(sys.argv) > 3 else 30
SKIP = ("benchmark::", "(below main)", "__libc_start", "libc_start_call_main", "main ", "0x0")
out, total = [], None
for line in open(path, errors="replace"):
    m = re.match(r"\s*([\d,]+) \(\s*([\d.]+)%\)\s+(.*)$", line)
    if not m:
        continue
    ir = int(m.group(1).replace(",", ""))
    name = re.sub(r"\s*\[[^\]]*\]$", "", m.group(3))
    if name.startswith("PROGRAM TOTALS"):
        total = ir
        continue
    name = name.split(":", 1)[1] if ":" in name and not name.startswith("???") else name.replace("???:", "")
    name = re.sub(r"\(.*", "", name.replace("(anonymous namespace)::", ""))  # no argument lists
    if not name.strip() or name.startswith(SKIP) or name.strip() == "main":
        continue
    out.append((ir, m.group(2), name))
if total:
    print(f"{total / frames:,.0f} instructions a frame in all ({total:,} over {frames} frames)")
seen = set()
print(f"{'per frame':>12} {'share':>7}  function (inclusive)")
for ir, share, name in out:
    if name in seen:
        continue
    seen.add(name)
    print(f"{ir / frames:12,.0f} {share:>6}%  {name[:110]}")
    if len(seen) >= rows:
        break
