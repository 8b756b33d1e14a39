#!/usr/bin/env python3
"""Writes every character the web build's label font must carry: printable
ASCII, every character in the game's sources (so every text it can show),
the non-kanji rows and level-1 kanji of JIS X 0208 and the half-width kana,
so the names of downloaded apps come out too.

usage: font-text.py OUT SOURCE...
"""
import sys


def jis_level1():
    chars = []
    # Rows 1-8: symbols, digits and Latin, kana, Greek, Cyrillic, box lines;
    # rows 16-47: the level-1 kanji.
    for row in list(range(1, 9)) + list(range(16, 48)):
        for cell in range(1, 95):
            try:
                chars.append(bytes([row + 0xA0, cell + 0xA0]).decode("euc_jp"))
            except UnicodeDecodeError:
                pass  # cells the standard leaves empty
    return chars


def main():
    out, sources = sys.argv[1], sys.argv[2:]
    wanted = {chr(c) for c in range(0x20, 0x7F)}
    wanted.update(jis_level1())
    wanted.update(chr(c) for c in range(0xFF61, 0xFFA0))  # half-width kana
    for path in sources:
        with open(path, encoding="utf-8") as f:
            wanted.update(c for c in f.read() if ord(c) >= 0x80)
    with open(out, "w", encoding="utf-8") as f:
        f.write("".join(sorted(wanted)))


if __name__ == "__main__":
    main()
