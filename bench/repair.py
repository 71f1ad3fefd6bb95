#!/usr/bin/env python3
"""ZEP r against the paste of the same set: making the recovery file, and
rebuilding a lost chunk from it, each held to the paste.

For each set (1 GiB in 10 chunks, 100 chunks of 1 MiB, or what --sets
names), one cut makes the set; then each round times, in an order that
alternates,

  paste   ZEP p, rebuilding the file in a fresh directory from the set
  make    ZEP r on the set without its recovery file (the companion as the
          cut wrote it)
  repair  ZEP r on the set with its recovery file and its middle chunk
          lost

and the ratios are medians of the round-by-round ratios make/paste and
repair/paste. A warm-up round, whose results are checked byte for byte
(the recovery file against one made here from the chunks, the rebuilt
chunk against the one that was lost), is not counted. Peak RSS is the
largest of any round.
"""
import argparse
import os
import shutil
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import (HEADER, MiB, filesystem_of, fresh, make_source, provenance,  # noqa: E402
                   run, same_file, turning_rounds, warm)


def expected_recovery(set_dir, names):
    """The recovery file's data part, made here: the XOR of every chunk's."""
    data = os.path.getsize(os.path.join(set_dir, names[0])) - HEADER
    parity = bytearray(data)
    for name in names:
        with open(os.path.join(set_dir, name), "rb") as f:
            f.seek(HEADER)
            chunk = f.read()
        parity[:len(chunk)] = (int.from_bytes(parity[:len(chunk)], "little") ^
                               int.from_bytes(chunk, "little")).to_bytes(len(chunk), "little")
    return bytes(parity)


def bench_set(root, zep, size, chunks, runs):
    src_dir = fresh(os.path.join(root, "src"))
    source = os.path.join(src_dir, "SOURCE.BIN")
    make_source(source, size)
    per = -(-size // chunks)
    set_dir = fresh(os.path.join(root, "set"))
    run([zep, "c", source, str(per + HEADER)], set_dir)
    shutil.rmtree(src_dir)
    names = [f"SOURCE{k:02d}.ZEP" for k in range(chunks)]
    for name in names:
        warm(os.path.join(set_dir, name))
    companion = os.path.join(set_dir, "SOURCE.SUM")
    recovery = os.path.join(set_dir, "SOURCE.REC")
    lost = os.path.join(set_dir, names[chunks // 2])
    keep = os.path.join(root, "kept")
    shutil.copyfile(companion, keep + ".SUM")
    shutil.copyfile(lost, keep + ".ZEP")

    def paste():
        out = fresh(os.path.join(root, "paste"))
        sample = run([zep, "p", os.path.join(set_dir, "SOURCE.BIN")], out)
        shutil.rmtree(out)
        return sample

    def make():
        shutil.copyfile(keep + ".SUM", companion)
        if os.path.exists(recovery):
            os.remove(recovery)
        return run([zep, "r", "SOURCE.BIN"], set_dir)

    def repair():
        if not os.path.exists(recovery):
            make()
        os.remove(lost)
        return run([zep, "r", "SOURCE.BIN"], set_dir)

    def check_warmup():
        parity = expected_recovery(set_dir, names)
        with open(recovery, "rb") as f:
            f.seek(HEADER)
            # The trailer (the set's digests) follows the parity.
            if f.read(len(parity)) != parity:
                sys.exit("the recovery file is not the XOR of the chunks")
        if not same_file(lost, keep + ".ZEP"):
            sys.exit("the rebuilt chunk is not the one that was lost")

    ops = {"paste": paste, "make": make, "repair": repair}
    samples, loads = turning_rounds(ops, runs, check_warmup)
    shutil.rmtree(set_dir)

    def median(op, k):
        return statistics.median(s[k] for s in samples[op])

    def ratio(op):
        return statistics.median(a[0] / b[0] for a, b in zip(samples[op], samples["paste"]))

    label = f"{size // MiB} MiB in {chunks} chunks"
    print(f"{label}: paste {median('paste', 0):.3f} s; make {median('make', 0):.3f} s "
          f"({ratio('make'):.2f} x paste); repair {median('repair', 0):.3f} s "
          f"({ratio('repair'):.2f} x paste); peak RSS KiB: paste "
          f"{max(s[2] for s in samples['paste'])}, make {max(s[2] for s in samples['make'])}, "
          f"repair {max(s[2] for s in samples['repair'])}; "
          f"{provenance(loads)}", flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dir", default=os.getcwd(), help="filesystem under test (default: here)")
    ap.add_argument("--zep", required=True, help="the ZEP to time")
    ap.add_argument("--sets", default="1024x10,100x100",
                    help="sets as MiBxCHUNKS, comma-separated (default: 1024x10,100x100)")
    ap.add_argument("--runs", type=int, default=10, help="measured rounds (default: 10)")
    args = ap.parse_args()
    root = fresh(os.path.join(args.dir, "zep-repair-bench"))
    print(f"Filesystem under test: {filesystem_of(root)}; {args.runs} rounds; "
          f"{os.cpu_count()} cores.")
    try:
        for chosen in args.sets.split(","):
            mib, chunks = (int(x) for x in chosen.split("x"))
            bench_set(root, args.zep, mib * MiB, chunks, args.runs)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
