#!/usr/bin/env python3
"""ZEP r FILE COUNT against par2 configured to survive the same losses.

For each set (1 GiB in 10 chunks, 100 chunks of 1 MiB, or what --sets
names) and each COUNT (1, 2 and 4, or --counts), one cut makes the set, and
split makes the same data as plain pieces for par2; each round then times,
in an order that alternates,

  make      ZEP r FILE COUNT on the set without recovery files
  rebuild   ZEP r FILE with COUNT chunks lost (every other one from the
            middle)
  par2 make    par2 create -s<chunk's data size, to a multiple of 4> -c<COUNT> on the pieces
               (one block a piece)
  par2 repair  par2 repair with the same pieces lost

and reports medians, the ratios ZEP / par2 (medians of the round-by-round
ratios) and peak RSS. The warm-up round's rebuilt chunks are checked byte
for byte, and par2's repair by cmp.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import (HEADER, MiB, filesystem_of, fresh, make_source, provenance,  # noqa: E402
                   run, same_file, turning_rounds, warm)


def bench_set(root, zep, size, chunks, count, runs):
    src_dir = fresh(os.path.join(root, "src"))
    source = os.path.join(src_dir, "SOURCE.BIN")
    make_source(source, size)
    per = -(-size // chunks)
    set_dir = fresh(os.path.join(root, "set"))
    run([zep, "c", source, str(per + HEADER)], set_dir)
    pieces_dir = fresh(os.path.join(root, "pieces"))
    subprocess.run(["split", "-b", str(per), "-d", "-a", "2", source, "piece"], cwd=pieces_dir,
                   check=True)
    shutil.rmtree(src_dir)
    names = [f"SOURCE{k:02d}.ZEP" for k in range(chunks)]
    pieces = [f"piece{k:02d}" for k in range(chunks)]
    for name in names:
        warm(os.path.join(set_dir, name))
    lost = [chunks // 2 - count + 2 * k for k in range(count)]
    lost = [k % chunks for k in lost]
    keep = fresh(os.path.join(root, "kept"))
    shutil.copyfile(os.path.join(set_dir, "SOURCE.SUM"), os.path.join(keep, "SOURCE.SUM"))
    for k in lost:
        shutil.copyfile(os.path.join(set_dir, names[k]), os.path.join(keep, names[k]))
        shutil.copyfile(os.path.join(pieces_dir, pieces[k]), os.path.join(keep, pieces[k]))
    recovery = ["SOURCE.REC"] + [f"SOURCE{k:02d}.REC" for k in range(1, count)]

    def make():
        shutil.copyfile(os.path.join(keep, "SOURCE.SUM"), os.path.join(set_dir, "SOURCE.SUM"))
        for name in recovery:
            if os.path.exists(os.path.join(set_dir, name)):
                os.remove(os.path.join(set_dir, name))
        return run([zep, "r", "SOURCE.BIN", str(count)], set_dir)

    def rebuild():
        if not os.path.exists(os.path.join(set_dir, recovery[-1])):
            make()
        for k in lost:
            os.remove(os.path.join(set_dir, names[k]))
        return run([zep, "r", "SOURCE.BIN"], set_dir)

    def par2_make():
        for name in os.listdir(pieces_dir):
            if name.endswith(".par2"):
                os.remove(os.path.join(pieces_dir, name))
        # par2 blocks are a multiple of 4 bytes: one block still holds a piece.
        block = -(-per // 4) * 4
        return run(["par2", "create", "-q", "-q", f"-s{block}", f"-c{count}", "-n1", "set.par2"]
                   + pieces, pieces_dir)

    def par2_repair():
        if not os.path.exists(os.path.join(pieces_dir, "set.par2")):
            par2_make()
        for k in lost:
            os.remove(os.path.join(pieces_dir, pieces[k]))
        sample = run(["par2", "repair", "-q", "-q", "set.par2"], pieces_dir)
        for name in os.listdir(pieces_dir):
            if name.endswith(".1"):
                os.remove(os.path.join(pieces_dir, name))
        return sample

    def check_warmup():
        for k in lost:
            if not same_file(os.path.join(set_dir, names[k]), os.path.join(keep, names[k])):
                sys.exit(f"{names[k]} was not rebuilt as it was")
            if not same_file(os.path.join(pieces_dir, pieces[k]), os.path.join(keep, pieces[k])):
                sys.exit(f"par2 did not rebuild {pieces[k]}")

    ops = {"make": make, "rebuild": rebuild, "par2 make": par2_make, "par2 repair": par2_repair}
    samples, loads = turning_rounds(ops, runs, check_warmup)
    shutil.rmtree(set_dir)
    shutil.rmtree(pieces_dir)
    shutil.rmtree(keep)

    def median(op, k=0):
        return statistics.median(s[k] for s in samples[op])

    def ratio(op, other):
        return statistics.median(a[0] / b[0] for a, b in zip(samples[op], samples[other]))

    label = f"{size // MiB} MiB in {chunks} chunks"
    print(f"| {label} | {count} | {median('make'):.3f} | {median('par2 make'):.3f} |"
          f" {ratio('make', 'par2 make'):.3f} | {median('rebuild'):.3f} |"
          f" {median('par2 repair'):.3f} | {ratio('rebuild', 'par2 repair'):.3f} |"
          f" {max(s[2] for s in samples['make']) / 1024:.1f},"
          f" {max(s[2] for s in samples['rebuild']) / 1024:.1f} |"
          f" {max(s[2] for s in samples['par2 make']) / 1024:.0f},"
          f" {max(s[2] for s in samples['par2 repair']) / 1024:.0f} |"
          f" {statistics.median(loads):.1f} ({min(loads):.1f}-{max(loads):.1f}) |", flush=True)
    return loads


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dir", default=os.getcwd(), help="filesystem under test (default: here)")
    ap.add_argument("--zep", required=True, help="the ZEP to time")
    ap.add_argument("--sets", default="1024x10,100x100",
                    help="sets as MiBxCHUNKS, comma-separated (default: 1024x10,100x100)")
    ap.add_argument("--counts", default="1,2,4", help="numbers of recovery files")
    ap.add_argument("--runs", type=int, default=5, help="measured rounds (default: 5)")
    args = ap.parse_args()
    root = fresh(os.path.join(args.dir, "zep-recovery-count-bench"))
    print(f"On {filesystem_of(root)}, {os.cpu_count()} cores; {args.runs} rounds after a "
          "checked warm-up; wall in seconds (median); ratios: medians of the round-by-round "
          "ratios; peak RSS in MiB (most of any round); load: the one-minute load average "
          "after each round, median (min-max).\n")
    print("| set | COUNT | make | par2 make | make / par2 | rebuild | par2 repair |"
          " rebuild / par2 | ZEP RSS (make, rebuild) | par2 RSS | load |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    loads = []
    try:
        for chosen in args.sets.split(","):
            mib, chunks = (int(x) for x in chosen.split("x"))
            for count in (int(c) for c in args.counts.split(",")):
                loads += bench_set(root, args.zep, mib * MiB, chunks, count, args.runs)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("\n" + provenance(loads))


if __name__ == "__main__":
    main()
