#!/usr/bin/env python3
# Finishes the browser page in OUT after the game is linked: copies the page's own files from SRC
# (index.html, the manifest, the icons) and writes the service worker, sw.js, with the build's
# version (a hash of every file it caches) and that file list. index.html gets the version and the
# decoded sizes of game.wasm and game.data, for its loading bar.
#
#   seal_page.py SRC OUT
import hashlib
import json
import os
import shutil
import sys

src, out = sys.argv[1], sys.argv[2]
copied = ["manifest.webmanifest"] + ["icons/" + n for n in sorted(os.listdir(os.path.join(src, "icons"))) if n.endswith(".png")]
for rel in copied:
    os.makedirs(os.path.dirname(os.path.join(out, rel)) or out, exist_ok=True)
    shutil.copyfile(os.path.join(src, rel), os.path.join(out, rel))

built = ["game.js", "game.wasm", "game.data"]
files = ["index.html"] + built + copied
digest = hashlib.sha256()
for rel in built + copied + ["index.html", "sw.js"]:
    path = os.path.join(out if rel in built + copied else src, rel)
    digest.update(rel.encode() + b"\0")
    with open(path, "rb") as f:
        digest.update(hashlib.sha256(f.read()).digest())
version = digest.hexdigest()[:12]


def write(rel, text):
    # Unchanged files keep their time, so a rebuild that changes nothing touches nothing.
    path = os.path.join(out, rel)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


page = {"version": version, "sizes": {rel: os.path.getsize(os.path.join(out, rel)) for rel in ("game.wasm", "game.data")}}
with open(os.path.join(src, "index.html"), encoding="utf-8") as f:
    write("index.html", f.read().replace("@PAGE@", json.dumps(page)))
with open(os.path.join(src, "sw.js"), encoding="utf-8") as f:
    write("sw.js", f.read().replace("@VERSION@", version).replace("@FILES@", json.dumps(files)))
