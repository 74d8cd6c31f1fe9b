#!/usr/bin/env python3
"""Names the call stacks scripts/count-allocs --trace wrote and groups them by source: the
first frame of each stack that is the game's own code (not the allocator, the C++ library or a
container's inner workings), with the per-frame rate. Arguments: TRACE EXE FRAMES."""
import bisect
import collections
import subprocess
import sys

trace, exe, frames = sys.argv[1], sys.argv[2], int(sys.argv[3])
stacks, maps, in_maps = [], [], False
for line in open(trace, errors="replace"):
    if line == "maps\n":
        in_maps = True
        continue
    if in_maps:
        parts = line.split()
        if len(parts) >= 6 and "x" in parts[1]:
            lo, hi = (int(x, 16) for x in parts[0].split("-"))
            maps.append((lo, hi, int(parts[2], 16), parts[5]))
    else:
        stacks.append([int(a, 16) for a in line.split()])
maps.sort()
bases = {}
for line in open(trace, errors="replace").read().split("maps\n", 1)[-1].splitlines():
    parts = line.split()
    if len(parts) >= 6 and int(parts[2], 16) == 0 and parts[5] not in bases:
        bases[parts[5]] = int(parts[0].split("-")[0], 16)
starts = [m[0] for m in maps]

def locate(addr):
    i = bisect.bisect_right(starts, addr) - 1
    if i >= 0 and maps[i][0] <= addr < maps[i][1]:
        path = maps[i][3]
        return path, addr - 1 - bases.get(path, maps[i][0] - maps[i][2])  # -1: the call, not the return
    return None, addr

wanted = collections.defaultdict(set)
for s in stacks:
    for a in s:
        path, off = locate(a)
        if path:
            wanted[path].add(off)
names = {}
for path, offs in wanted.items():
    offs = sorted(offs)
    out = subprocess.run(["addr2line", "-f", "-C", "-e", path] + [hex(o) for o in offs],
                         capture_output=True, text=True).stdout.splitlines()
    for i, o in enumerate(offs):
        fn = out[2 * i] if 2 * i < len(out) else "??"
        loc = out[2 * i + 1] if 2 * i + 1 < len(out) else "??"
        names[(path, o)] = (fn, loc.split(" ")[0], path)

SKIP = ("operator new", "malloc", "calloc", "realloc", "std::", "void std::", "__gnu_cxx", "_M_", "__libc",
        "count", "memalign", "aligned_alloc", "posix_memalign", "??")

def source(stack):
    chain = []
    for a in stack:
        path, off = locate(a)
        if not path:
            continue
        fn, loc, p = names.get((path, off), ("??", "??", path))
        chain.append((fn, loc, p))
    for fn, loc, p in chain:
        if p == exe or p.endswith("/ironroad"):
            if not fn.startswith(SKIP) and "/usr/include" not in loc:
                return f"{fn}  [{loc.split('/')[-1]}]"
    for fn, loc, p in chain:
        if not fn.startswith(SKIP):
            return f"{fn}  [{p.split('/')[-1]}]"
    return "(unknown)"

RUNTIME = ("libc.so", "libstdc++.so", "libgcc_s.so", "count-allocs-shim.so", "ld-linux")


def library(stack):
    """Whose allocation: the first frame above the allocator and the C/C++ runtimes. The
    executable's own code is "ours"; a library's (the GL driver's, SDL's) is that library's."""
    for a in stack:
        path, _ = locate(a)
        if not path or any(r in path for r in RUNTIME):
            continue
        return "ours (the executable)" if path == exe or path.endswith("/ironroad") else path.split("/")[-1]
    return "(unknown)"


counts = collections.Counter(source(s) for s in stacks)
print(f"{len(stacks)} allocations over {frames} frames: {len(stacks) / frames:.3f} per frame")
libraries = collections.Counter(library(s) for s in stacks)
print("by whose code allocates:")
for name, n in libraries.most_common():
    print(f"{n / frames:8.3f}/frame {n:8d}  {name}")
print("by source:")
for name, n in counts.most_common():
    print(f"{n / frames:8.3f}/frame {n:8d}  {name}")

# COUNT_ALLOCS_CHAINS=TEXT: also print the commonest whole call chains of the sources naming TEXT.
import os
pattern = os.environ.get("COUNT_ALLOCS_CHAINS")
if pattern:
    chains = collections.Counter()
    for s in stacks:
        if pattern in source(s):
            names_in = []
            for a in s:
                path, off = locate(a)
                if path:
                    fn, loc, _ = names.get((path, off), ("??", "??", path))
                    names_in.append(f"{fn[:90]} [{loc.split('/')[-1]}]")
            chains[tuple(names_in)] += 1
    for chain, n in chains.most_common(8):
        print(f"\n{n} allocations:")
        for line in chain:
            print("    " + line)
