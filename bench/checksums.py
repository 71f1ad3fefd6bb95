#!/usr/bin/env python3
"""What the checksums cost: ZEP with them against ZEP without them, and
against the two-tool pipelines that give the same assurance.

One file (1 GiB by default) is cut into 10 chunks and pasted back by

  zep    ZEP as installed: it hashes beside the copy and writes PREFIX.SUM
  plain  the bench build (ZEP_CHECKSUMS=OFF): the same copy, no hashing
  pipe   split -b, then sha256sum of the pieces and the source into a file;
         for the paste, cat of the pieces, then sha256sum -c of that file

in rounds that run the three back to back, the order turning each round,
after a warm-up round whose every output is checked. It reports the median
wall time and peak resident memory of each, and the medians of the
round-by-round ratios, so that a drift of the machine's speed cancels.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import (HEADER, MiB, check_pieces, filesystem_of, fresh, load, make_source,  # noqa: E402
                   provenance, run, same_file, warm)

TOOLS = ("zep", "plain", "pipe")


def shell(script, cwd):
    return run(["sh", "-c", script], cwd)


def cut(tool, binary, source, per, chunks, out):
    if tool == "pipe":
        s = shell(f"split -b {per} -d -a 2 '{source}' piece && "
                  f"sha256sum piece* '{source}' > SOURCE.SUM", out)
        return s, [os.path.join(out, f"piece{k:02d}") for k in range(chunks)], 0
    s = run([binary, "c", source, str(per + HEADER)], out)
    return s, [os.path.join(out, f"SOURCE{k:02d}.ZEP") for k in range(chunks)], HEADER


def paste(tool, binary, pieces, out):
    if tool == "pipe":
        names = " ".join(os.path.basename(p) for p in pieces)
        # The sums name the source by its path: checked where it is rebuilt.
        return shell(f"cat {names} > SOURCE.BIN && sed 's|  /.*/SOURCE.BIN$|  SOURCE.BIN|' "
                     f"SOURCE.SUM > CHECK.SUM && sha256sum --quiet -c CHECK.SUM", out)
    return run([binary, "p", "SOURCE.BIN"], out)


def measure(root, source, binaries, chunks, runs):
    per = -(-os.path.getsize(source) // chunks)
    samples = {op: {t: [] for t in TOOLS} for op in ("cut", "paste")}
    samples["loads"] = []
    for i in range(runs + 1):
        order = TOOLS[i % 3:] + TOOLS[:i % 3]
        for tool in order:
            out = fresh(os.path.join(root, tool))
            s, pieces, skip = cut(tool, binaries.get(tool), source, per, chunks, out)
            if i == 0:
                check_pieces(source, pieces, per, skip, tool)
            c = paste(tool, binaries.get(tool), pieces, out)
            if i == 0 and not same_file(os.path.join(out, "SOURCE.BIN"), source):
                sys.exit(f"{tool}: the paste did not rebuild the source")
            if i == 0 and tool == "zep" and not os.path.exists(os.path.join(out, "SOURCE.SUM")):
                sys.exit("zep wrote no companion")
            if i > 0:
                samples["cut"][tool].append(s)
                samples["paste"][tool].append(c)
            shutil.rmtree(out)
        if i > 0:
            samples["loads"].append(load())
    return samples


def ratio(pairs_a, pairs_b):
    return statistics.median(a[0] / b[0] for a, b in zip(pairs_a, pairs_b))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dir", required=True, help="a directory on the file system under test")
    ap.add_argument("--zep", required=True)
    ap.add_argument("--plain", required=True, help="ZEP built with ZEP_CHECKSUMS=OFF")
    ap.add_argument("--size", type=int, default=1024, help="MiB (default 1024)")
    ap.add_argument("--chunks", type=int, default=10)
    ap.add_argument("--runs", type=int, default=7)
    args = ap.parse_args()
    root = fresh(os.path.join(os.path.abspath(args.dir), "zep-checksums-bench"))
    source = os.path.join(root, "SOURCE.BIN")
    make_source(source, args.size * MiB)
    warm(source)
    work = fresh(os.path.join(root, "work"))
    samples = measure(work, source, {"zep": args.zep, "plain": args.plain}, args.chunks, args.runs)
    fs = filesystem_of(root)
    print(f"{args.size} MiB in {args.chunks} chunks on {fs}, {os.cpu_count()} cores; "
          f"{args.runs} rounds after a warm-up; wall in seconds (median), peak RSS in KiB; "
          "ratios: median of the round-by-round wall-time ratios. "
          f"{provenance(samples['loads'])}\n")
    print("| operation | ZEP wall | plain wall | pipeline wall | ZEP / plain | ZEP / pipeline |"
          " ZEP RSS | plain RSS |")
    print("|---|---|---|---|---|---|---|---|")
    for op, peer in (("cut", "split + sha256sum"), ("paste", "cat + sha256sum -c")):
        s = samples[op]
        med = {t: statistics.median(x[0] for x in s[t]) for t in TOOLS}
        rss = {t: int(statistics.median(x[2] for x in s[t])) for t in ("zep", "plain")}
        print(f"| {op} (vs {peer}) | {med['zep']:.3f} | {med['plain']:.3f} | {med['pipe']:.3f} |"
              f" {ratio(s['zep'], s['plain']):.2f} | {ratio(s['zep'], s['pipe']):.2f} |"
              f" {rss['zep']} | {rss['plain']} |")
    shutil.rmtree(root)


if __name__ == "__main__":
    main()
