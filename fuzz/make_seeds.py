#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: crafted chunk files and chunk sets."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def header(name, count, number, target):
    raw = name.encode("latin-1") if isinstance(name, str) else name
    field = (raw + b"\0" * 13)[:13]
    return field + struct.pack("<bbi", count, number, target)


def chunk(name, count, number, data, target=None):
    return header(name, count, number, 19 + len(data) if target is None else target) + data


def paste_input(keys, chunks):
    out = bytes([len(keys)]) + keys
    for number, body in chunks:
        if body is FIFO:
            out += bytes([number]) + struct.pack("<H", 0xFFFF)
        else:
            out += bytes([number]) + struct.pack("<H", len(body)) + body
    return out


FIFO = object()  # a chunk name that is a FIFO


A, B, C = b"a" * 81, b"b" * 81, b"c" * 30
views = {
    "good": chunk("README.TXT", 3, 1, A),
    "target19": chunk("X", 1, 0, b""),
    "below19": chunk("X", 1, 0, b"", target=5),
    "short": header("X", 1, 0, 19)[:10],
    "no_terminator": b"N" * 13 + header("", 2, 1, 20)[13:],
    "negative": chunk("NEG", -3, -128, b"zz", target=-7),
    "escape": chunk("\x1b[2J\x07", 1, 0, b""),
}
pastes = {
    "good_set": paste_input(b"y\r", [(0, chunk("R.TXT", 3, 0, A)), (1, chunk("R.TXT", 3, 1, B)),
                                    (2, chunk("R.TXT", 3, 2, C))]),
    "target19": paste_input(b"", [(0, chunk("R.TXT", 2, 0, A)), (1, chunk("R.TXT", 2, 1, b""))]),
    "below19": paste_input(b"", [(0, chunk("R.TXT", 2, 0, A)), (1, chunk("R.TXT", 2, 1, B, 3))]),
    "short_file": paste_input(b"", [(0, header("R.TXT", 1, 0, 19)[:7])]),
    "number_back": paste_input(b"r\ra\r", [(0, chunk("R.TXT", 3, 0, A)), (1, chunk("R.TXT", 3, 0, B))]),
    "slash_name": paste_input(b"y\r", [(0, chunk("../R.TXT", 1, 0, A))]),
    "no_terminator": paste_input(b"y\r", [(0, b"R.TXTREBUILT." + header("", 1, 0, 100)[13:] + A)]),
    "count_above_100": paste_input(b"", [(0, chunk("R.TXT", 120, 0, A)), (1, chunk("R.TXT", 120, 99, B))]),
    "missing_then_retry": paste_input(b"r\rr\ra\r", [(0, chunk("R.TXT", 2, 0, A))]),
    "fifo_chunk": paste_input(b"r\na\n", [(0, chunk("R.TXT", 2, 0, A)), (1, FIFO)]),
    "names_a_chunk": paste_input(b"y\r", [(0, chunk("R0000001.ZEP", 2, 0, A)), (1, chunk("R.TXT", 2, 1, B))]),
}
for folder, seeds in (("header_view", views), ("paste", pastes)):
    os.makedirs(os.path.join(here, "corpus", folder), exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(here, "corpus", folder, name), "wb") as f:
            f.write(data)
