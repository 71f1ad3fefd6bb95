#!/usr/bin/env python3
"""The checksums against their floor: ZEP with them over the larger of ZEP
without them and one SHA-256 stream over the file.

The original's line of the companion is one SHA-256 stream over the whole
file, in order: no run that writes it can be faster than that stream, nor
than the copy alone. So each round times

  zep    ZEP as installed (it hashes beside the copy, PREFIX.SUM)
  plain  the bench build (ZEP_CHECKSUMS=OFF): the same copy, no hashing
  sha    the rate `openssl speed -evp sha256 -bytes 1048576` reaches now,
         which gives the time one stream needs for the file's bytes

and its ratio is zep / max(plain, size / rate). `openssl dgst` would read
the file in its own thread as well, and so overstate the floor. A chunk's
digest runs on a core of its own beside the original's, so the machine
needs three idle cores for the figures to mean anything: its load is
printed beside them.

The cut writes into a fresh directory; the paste rebuilds the file in
another fresh one, from the set moved there. A warm-up round, whose output
is checked, is not counted; the two builds alternate which runs first.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import (HEADER, MiB, check_pieces, filesystem_of, fresh, load, make_source,  # noqa: E402
                   run, same_file, warm)


def sha256_rate():
    """Bytes per second of one SHA-256 stream over 1 MiB requests, now."""
    out = subprocess.run(["openssl", "speed", "-evp", "sha256", "-bytes", "1048576", "-seconds",
                          "1"], capture_output=True, text=True, check=True).stdout
    # The last line: "sha256  1688207.36k" (thousands of bytes per second).
    match = re.search(r"^sha256\s+([\d.]+)k\s*$", out, re.MULTILINE)
    if match is None:
        sys.exit(f"openssl speed said nothing usable:\n{out}")
    return float(match.group(1)) * 1000


def one_round(root, source, zep, per, chunks, check):
    """Cut and paste with one build: (cut sample, paste sample)."""
    cut_dir = fresh(os.path.join(root, "cut"))
    cut = run([zep, "c", source, str(per + HEADER)], cut_dir)
    names = [f"SOURCE{k:02d}.ZEP" for k in range(chunks)]
    if check:
        check_pieces(source, [os.path.join(cut_dir, n) for n in names], per, HEADER, zep)
    paste_dir = fresh(os.path.join(root, "paste"))
    for n in names + (["SOURCE.SUM"] if os.path.exists(os.path.join(cut_dir, "SOURCE.SUM"))
                      else []):
        os.rename(os.path.join(cut_dir, n), os.path.join(paste_dir, n))
    shutil.rmtree(cut_dir)
    paste = run([zep, "p", "SOURCE.BIN"], paste_dir)
    if check and not same_file(os.path.join(paste_dir, "SOURCE.BIN"), source):
        sys.exit(f"{zep}: the paste did not rebuild the source")
    shutil.rmtree(paste_dir)
    return cut, paste


def measure(root, source, builds, chunks, runs):
    size = os.path.getsize(source)
    per = -(-size // chunks)
    rows = {op: [] for op in ("cut", "paste")}
    rss = {op: [] for op in ("cut", "paste")}
    loads = []
    for i in range(runs + 1):
        order = ("zep", "plain") if i % 2 else ("plain", "zep")
        got = {tool: one_round(root, source, builds[tool], per, chunks, i == 0) for tool in order}
        floor = size / sha256_rate()
        if i == 0:
            continue
        loads.append(load())
        for k, op in enumerate(("cut", "paste")):
            zep, plain = got["zep"][k][0], got["plain"][k][0]
            rows[op].append((zep / max(plain, floor), zep, plain, floor))
            rss[op].append(got["zep"][k][2])
    return rows, rss, loads


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dir", required=True, help="a directory on the file system under test")
    ap.add_argument("--zep", required=True)
    ap.add_argument("--plain", required=True, help="ZEP built with ZEP_CHECKSUMS=OFF")
    ap.add_argument("--sizes", default="64,1024", help="file sizes in MiB")
    ap.add_argument("--chunks", type=int, default=10)
    ap.add_argument("--runs", type=int, default=10)
    args = ap.parse_args()
    root = fresh(os.path.join(os.path.abspath(args.dir), "zep-digest-floor"))
    fs = filesystem_of(root)
    print(f"On {fs}, {os.cpu_count()} cores; {args.runs} alternating rounds after a warm-up; "
          "ratio: ZEP over max(ZEP without checksums, one SHA-256 stream), median (min-max) of "
          "the rounds; wall in seconds (median); peak RSS in KiB (most of any round); load: "
          "the one-minute load average after each round, median (min-max). "
          f"Measured on {time.strftime('%Y-%m-%d')}.\n")
    print("| size | operation | ratio | ZEP | without | SHA-256 stream | ZEP RSS | load |")
    print("|---|---|---|---|---|---|---|---|")
    try:
        for size in (int(s) for s in args.sizes.split(",")):
            source = os.path.join(fresh(os.path.join(root, "src")), "SOURCE.BIN")
            make_source(source, size * MiB)
            warm(source)
            rows, rss, loads = measure(root, source, {"zep": args.zep, "plain": args.plain},
                                       args.chunks, args.runs)
            for op in ("cut", "paste"):
                r = rows[op]
                ratios = [x[0] for x in r]
                print(f"| {size} MiB | {op} | {statistics.median(ratios):.2f} "
                      f"({min(ratios):.2f}-{max(ratios):.2f}) |"
                      f" {statistics.median(x[1] for x in r):.3f} |"
                      f" {statistics.median(x[2] for x in r):.3f} |"
                      f" {statistics.median(x[3] for x in r):.3f} | {max(rss[op])} |"
                      f" {statistics.median(loads):.1f} ({min(loads):.1f}-{max(loads):.1f}) |",
                      flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
