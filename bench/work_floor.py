#!/usr/bin/env python3
"""The checksummed copy against the floor of its own work.

The old floor (bench/digest_floor.py) counts the copy and one SHA-256
stream apart. ZEP must also bring every byte it copied to the cores that
hash it, twice: each chunk's digest and the original's. work_floor
(bench/work_floor.cpp) does exactly that work and nothing else: one thread
reads and writes each request, two more hash it from the same buffer. Each
round times, in an order that turns,

  zep       ZEP as installed, cut and paste
  floor     work_floor, cut and paste, in each arrangement asked for: a
            request size and a number of buffers (WORK_FLOOR_REQUEST and
            WORK_FLOOR_SLOTS); the one of the lower median is the floor
  plain     the bench build (ZEP_CHECKSUMS=OFF), for the old floor:
            max(plain, the file's size at the rate `openssl speed` gives)

after a warm-up round whose outputs are checked: ZEP's chunks and paste byte
for byte, and work_floor's original digest against ZEP's companion line.
It reports medians of the round-by-round ratios, the medians of the wall
times, ZEP's peak RSS and the load after each round.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import (HEADER, MiB, filesystem_of, fresh, load, make_source, run,  # noqa: E402
                   same_file, spread, warm)
from digest_floor import sha256_rate  # noqa: E402


def zep_round(root, zep, source, per, chunks, check):
    cut_dir = fresh(os.path.join(root, "cut"))
    cut = run([zep, "c", source, str(per + HEADER)], cut_dir)
    names = [f"SOURCE{k:02d}.ZEP" for k in range(chunks)]
    paste_dir = fresh(os.path.join(root, "paste"))
    sums = [n for n in ("SOURCE.SUM",) if os.path.exists(os.path.join(cut_dir, n))]
    for n in names + sums:
        os.rename(os.path.join(cut_dir, n), os.path.join(paste_dir, n))
    paste = run([zep, "p", "SOURCE.BIN"], paste_dir)
    line = None
    if check:
        if not same_file(os.path.join(paste_dir, "SOURCE.BIN"), source):
            sys.exit(f"{zep}: the paste did not rebuild the source")
        if sums:
            with open(os.path.join(paste_dir, "SOURCE.SUM")) as f:
                line = f.read().splitlines()[-1].split()[0]
    shutil.rmtree(cut_dir)
    shutil.rmtree(paste_dir)
    return cut, paste, line


def floor_round(root, floor, source, per, chunks, arrangement, line):
    request, slots = arrangement
    os.environ["WORK_FLOOR_REQUEST"] = str(request)
    os.environ["WORK_FLOOR_SLOTS"] = str(slots)
    cut_dir = fresh(os.path.join(root, "fcut"))
    cut = run([floor, "cut", source, str(per), "P"], cut_dir)
    names = [os.path.join(cut_dir, f"P{k:02d}") for k in range(chunks)]
    paste_dir = fresh(os.path.join(root, "fpaste"))
    paste = run([floor, "paste", "OUT"] + names, paste_dir)
    if line is not None:
        # The warm-up's own check: the digests it prints, from a run of its own.
        printed = subprocess.run([floor, "cut", source, str(per), "Q"],
                                 cwd=fresh(os.path.join(root, "fcheck")), capture_output=True,
                                 text=True, check=True).stdout
        if printed.splitlines()[-1].split()[0] != line:
            sys.exit("work_floor's original digest is not ZEP's companion line")
        if not same_file(os.path.join(paste_dir, "OUT"), source):
            sys.exit("work_floor's paste did not rebuild the source")
        shutil.rmtree(os.path.join(root, "fcheck"))
    shutil.rmtree(cut_dir)
    shutil.rmtree(paste_dir)
    return cut, paste


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dir", required=True, help="a directory on the file system under test")
    ap.add_argument("--zep", required=True)
    ap.add_argument("--plain", required=True, help="ZEP built with ZEP_CHECKSUMS=OFF")
    ap.add_argument("--floor", required=True, help="bench/work_floor")
    ap.add_argument("--size", type=int, default=1024, help="the file's size in MiB")
    ap.add_argument("--chunks", type=int, default=10)
    ap.add_argument("--arrangements", default="524288x4,2097152x4,2097152x2",
                    help="work_floor's arrangements, comma-separated: the request size in "
                         "bytes, x, the number of buffers")
    ap.add_argument("--runs", type=int, default=10)
    args = ap.parse_args()
    requests = [tuple(int(n) for n in a.split("x")) for a in args.arrangements.split(",")]
    root = fresh(os.path.join(os.path.abspath(args.dir), "zep-work-floor"))
    fs = filesystem_of(root)
    try:
        source = os.path.join(fresh(os.path.join(root, "src")), "SOURCE.BIN")
        size = args.size * MiB
        make_source(source, size)
        warm(source)
        per = -(-size // args.chunks)
        samples = {op: {"zep": [], "plain": [], "sha": [], **{r: [] for r in requests}}
                   for op in ("cut", "paste")}
        # Peak RSS in KiB, by operation and tool.
        rss = {op: {tool: [] for tool in ["zep"] + requests} for op in ("cut", "paste")}
        loads = []
        for i in range(args.runs + 1):
            got = {}
            # Every tool in turn, the order turning one place each round:
            # round 0, the checked warm-up, runs ZEP first for its line.
            tools = ["zep", "plain"] + requests
            tools = tools[i % len(tools):] + tools[:i % len(tools)]
            line = None
            for tool in tools:
                if tool == "zep":
                    cut, paste, line_read = zep_round(root, args.zep, source, per, args.chunks,
                                                      i == 0)
                    line = line_read if i == 0 else line
                    got["zep"] = (cut, paste)
                elif tool == "plain":
                    cut, paste, _ = zep_round(root, args.plain, source, per, args.chunks, False)
                    got["plain"] = (cut, paste)
                else:
                    got[tool] = floor_round(root, args.floor, source, per, args.chunks, tool,
                                            line if i == 0 else None)
            stream = size / sha256_rate()
            if i == 0:
                continue
            loads.append(load())
            for k, op in enumerate(("cut", "paste")):
                for tool in ["zep", "plain"] + requests:
                    samples[op][tool].append(got[tool][k][0])
                samples[op]["sha"].append(stream)
                for tool in ["zep"] + requests:
                    rss[op][tool].append(got[tool][k][2])
        print(f"On {fs}, {os.cpu_count()} cores; {args.size} MiB in {args.chunks} chunks; "
              f"{args.runs} rounds after a checked warm-up, the order turning each round; wall "
              "in seconds (median); ratios: median (min-max) of the round-by-round ratios; the "
              "floor is work_floor in the arrangement of the lower median; the old floor is "
              "max(ZEP without checksums, one SHA-256 stream at `openssl speed`'s rate); load: "
              "the one-minute load average after each round, median (min-max).\n")
        head = " | ".join(f"floor {r // 1024} KiB x {n}" for r, n in requests)
        print(f"| operation | ZEP | {head} | ZEP / floor | ZEP / old floor | ZEP RSS KiB | load |")
        print("|---|---|" + "---|" * len(requests) + "---|---|---|---|")
        for op in ("cut", "paste"):
            s = samples[op]
            n = len(s["zep"])
            # The floor is one arrangement, the one of the lower median: the
            # better of two in each round would be a minimum of noise.
            best = min(requests, key=lambda r: statistics.median(s[r]))
            to_floor = [s["zep"][j] / s[best][j] for j in range(n)]
            to_old = [s["zep"][j] / max(s["plain"][j], s["sha"][j]) for j in range(n)]
            cells = " | ".join(f"{statistics.median(s[r]):.3f}" for r in requests)
            print(f"| {op} | {statistics.median(s['zep']):.3f} | {cells} |"
                  f" {statistics.median(to_floor):.2f} ({min(to_floor):.2f}-{max(to_floor):.2f}) |"
                  f" {statistics.median(to_old):.2f} ({min(to_old):.2f}-{max(to_old):.2f}) |"
                  f" {max(rss[op]['zep'])} | {spread(loads)} |", flush=True)
        # ZEP against every arrangement, and what each holds in memory: an
        # arrangement ZEP's memory rule forbids is no floor it can reach.
        print("\n| operation | arrangement | ZEP / it | its peak RSS KiB |\n|---|---|---|---|")
        for op in ("cut", "paste"):
            s = samples[op]
            for r in requests:
                ratio = [s["zep"][j] / s[r][j] for j in range(len(s["zep"]))]
                print(f"| {op} | {r[0] // 1024} KiB x {r[1]} | {statistics.median(ratio):.2f}"
                      f" ({min(ratio):.2f}-{max(ratio):.2f}) | {max(rss[op][r])} |")
        print(f"\nMeasured on {time.strftime('%Y-%m-%d')}.")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
