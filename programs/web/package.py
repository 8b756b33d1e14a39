#!/usr/bin/env python3
"""Turns the linked page into the site a host serves: every file but the page,
the service worker and its version list under a content-hashed name (so it
can be cached for good), the resources in packs the page downloads by screen
density (the first screens' pictures, then the rest), the web app manifest,
and a brotli and a gzip copy of every file that packs smaller.

usage: package.py --link DIR --resources DIR --web-resources DIR --font FILE --icons DIR
                  --first-pictures FILE --out DIR [--on-demand RESOURCE...]
"""
import argparse
import gzip
import hashlib
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# Pictures and sounds are stored compressed already; the rest packs well.
COMPRESSED = (".png",)
# The list of the pictures that come after the first screens, with their
# sizes (the web program names it too).
LATER_PICTURES = "later-pictures.txt"
# The hashed names this script writes, so that older builds' files are swept.
HASHED = re.compile(r"^[a-z0-9-]+\.[0-9a-f]{12}\.[a-z]+(\.br|\.gz)?$")


def hashed_name(stem, ext, data):
    return f"{stem}.{hashlib.sha256(data).hexdigest()[:12]}.{ext}"


def write(out, name, data, written):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    written.add(name)
    if name.endswith(COMPRESSED):
        return
    # The server sends these only to browsers that ask for them; an encoding
    # that saves nothing is left out.
    br = subprocess.run(["brotli", "-c", "-q", "11"], input=data, capture_output=True,
                        check=True).stdout
    gz = gzip.compress(data, compresslevel=9, mtime=0)
    for suffix, packed in ((".br", br), (".gz", gz)):
        if len(packed) < len(data):
            with open(os.path.join(out, name + suffix), "wb") as f:
                f.write(packed)
            written.add(name + suffix)


def web_copy(root, smaller, relative):
    """A resource's smaller web copy where there is one, else the resource."""
    copy = os.path.join(smaller, relative)
    return copy if os.path.isfile(copy) else os.path.join(root, relative)


def files_of(root, names):
    """The files of `root` that `names` name, and those in the folders it names."""
    relatives = []
    for name in names:
        if os.path.isfile(os.path.join(root, name)):
            relatives.append(name)
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, name)):
            dirnames.sort()
            relatives += sorted(os.path.relpath(os.path.join(dirpath, f), root) for f in filenames)
    return relatives


def png_size(path):
    """(width, height) from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        sys.exit(f"package.py: {path} is not a PNG")
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def pack(root, smaller, relatives, extra, later):
    """One blob of files and its table: [path in the page's file system, offset, size].
    `relatives` are files of `root`, packed as their web copies; `extra` adds
    (path in the page, file or bytes) pairs. The resources in `later` are
    fetched when needed: the pack holds an empty file in their place, so the
    game finds their paths."""
    entries = [("/res/" + r, None if r in later else web_copy(root, smaller, r)) for r in relatives]
    blob, table = bytearray(), []
    for target, path in entries + extra:
        if path is None:
            table.append([target, len(blob), 0])
            continue
        if isinstance(path, bytes):
            data = path
        else:
            with open(path, "rb") as f:
                data = f.read()
        table.append([target, len(blob), len(data)])
        blob += data
    return bytes(blob), table


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for flag in ("--link", "--resources", "--web-resources", "--font", "--icons", "--first-pictures", "--out"):
        parser.add_argument(flag, required=True)
    # The pictures handed to the share sheet: only a post needs them.
    parser.add_argument("--on-demand", nargs="*", default=[])
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    written = set()

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    def versioned(stem, ext, data):
        name = hashed_name(stem, ext, data)
        write(args.out, name, data, written)
        return name

    def packed(key, relatives, extra=()):
        blob, table = pack(args.resources, args.web_resources, relatives, list(extra), set(args.on_demand))
        return {"url": versioned(key, "data", blob), "size": len(blob), "files": table}

    # Everything but the two sets of pictures goes with either set.
    top = sorted(n for n in os.listdir(args.resources) if n not in ("Retina", "normal"))
    packs = {"common": packed("common", files_of(args.resources, top), [("/fonts/labels.otf", args.font)])}
    # Each set in two: the pictures of the first screens, which the game
    # starts with, and the rest, fetched while those screens show.
    with open(args.first_pictures, encoding="utf-8") as f:
        first = {line.strip() for line in f if line.strip() and not line.startswith("#")}
    for key, folder in (("retina", "Retina"), ("normal", "normal")):
        pictures = files_of(args.resources, [folder])
        missing = sorted(first - {os.path.basename(p) for p in pictures})
        if missing:
            sys.exit(f"package.py: no {folder} picture {', '.join(missing)} of {args.first_pictures}")
        later = [p for p in pictures if os.path.basename(p) not in first]
        # The sizes of the rest go with the first ones, so a screen built
        # before they arrive is laid out as it will be drawn.
        sizes = "".join("{} {} {}\n".format(os.path.relpath(p, folder),
                                             *png_size(web_copy(args.resources, args.web_resources, p)))
                        for p in later)
        packs[key] = {
            "first": packed(key, [p for p in pictures if os.path.basename(p) in first],
                            [(f"/res/{folder}/{LATER_PICTURES}", sizes.encode())]),
            "later": packed(key + "-later", later),
        }
    on_demand = {}
    for relative in args.on_demand:
        stem = "post-" + os.path.splitext(os.path.basename(relative))[0].replace("_", "-")
        data = read(web_copy(args.resources, args.web_resources, relative))
        on_demand["/res/" + relative] = versioned(stem, "png", data)

    wasm = read(os.path.join(args.link, "index.wasm"))
    script = read(os.path.join(args.link, "index.js"))
    files = {"wasm": {"url": versioned("index", "wasm", wasm), "size": len(wasm)},
             "script": {"url": versioned("index", "js", script), "size": len(script)},
             "packs": packs, "onDemand": on_demand}

    icons = {size: versioned(f"icon-{size}", "png", read(os.path.join(args.icons, f"icon-{size}.png")))
             for size in ("192", "512", "maskable")}
    with open(os.path.join(HERE, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    manifest["icons"] = [
        {"src": icons["192"], "sizes": "192x192", "type": "image/png", "purpose": "any"},
        {"src": icons["512"], "sizes": "512x512", "type": "image/png", "purpose": "any"},
        {"src": icons["maskable"], "sizes": "512x512", "type": "image/png", "purpose": "maskable"},
    ]
    manifest_name = versioned("manifest", "webmanifest",
                              json.dumps(manifest, ensure_ascii=False, indent=1).encode())

    page = read(os.path.join(args.link, "index.html")).decode()
    page = page.replace('src="index.js"', f'src="{files["script"]["url"]}"')
    page = page.replace("QUIB_FILES", json.dumps(files, separators=(",", ":")))
    page = page.replace("QUIB_MANIFEST", manifest_name).replace("QUIB_TOUCH_ICON", icons["192"])
    if files["script"]["url"] not in page or "QUIB_" in page:
        sys.exit("package.py: the page does not have the shell's placeholders")
    write(args.out, "index.html", page.encode(), written)

    # The worker keeps what a visit downloads, with the pack of its screen's
    # density; the other files of this version only once they are asked for.
    # The version is that of every file: the hashed names stand for their
    # contents, and the page, whose name never changes, is hashed whole. A new
    # build with any change is a new version, which the worker takes in place
    # of the one it keeps.
    known = ["index.html"] + sorted(n for n in written if HASHED.match(n) and
                                    not n.endswith((".br", ".gz")))
    precache = ["index.html", files["wasm"]["url"], files["script"]["url"], packs["common"]["url"],
                manifest_name]
    by_density = {key: [packs[key]["first"]["url"], packs[key]["later"]["url"]] for key in ("retina", "normal")}
    version = hashlib.sha256(page.encode() + "\n".join(known).encode()).hexdigest()[:12]
    lists = {"version": version, "known": known, "precache": precache,
             "packs": by_density}
    write(args.out, "version.json", json.dumps(lists).encode(), written)
    write(args.out, "sw.js", read(os.path.join(HERE, "sw.js")), written)

    for name in os.listdir(args.out):
        if HASHED.match(name) and name not in written:
            os.remove(os.path.join(args.out, name))


if __name__ == "__main__":
    main()
