#!/usr/bin/env python3
"""Writes every character the web build's label font must carry: printable
ASCII and every character in the game's sources, so every text of the game's
own. Downloaded app names, which can hold any character, are drawn by the
browser's own fonts when this font lacks one of theirs.

usage: font-text.py OUT SOURCE...
"""
import sys


def main():
    out, sources = sys.argv[1], sys.argv[2:]
    wanted = {chr(c) for c in range(0x20, 0x7F)}
    for path in sources:
        with open(path, encoding="utf-8") as f:
            wanted.update(c for c in f.read() if ord(c) >= 0x80)
    with open(out, "w", encoding="utf-8") as f:
        f.write("".join(sorted(wanted)))


if __name__ == "__main__":
    main()
