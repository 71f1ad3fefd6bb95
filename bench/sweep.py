#!/usr/bin/env python3
"""The copy's request size, swept per file system.

For each build of ZEP given (one request size,
forced for every file system), it times the cut of one file into
10 chunks against `split -b`, and the paste of them against `cat`, in pairs
that alternate which tool runs first, a warm-up pair and then RUNS counted
pairs, and reports the median of the pair-by-pair wall-time ratios, ZEP's
median wall time and its peak resident memory. The warm-up's output is
checked against the source.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import (HEADER, MiB, check_pieces, filesystem_of, fresh, load, make_source,  # noqa: E402
                   provenance, run, same_file, spread, warm)


def measure(root, source, zep, chunks, runs):
    size = os.path.getsize(source)
    per = -(-size // chunks)
    names = [f"SOURCE{k:02d}.ZEP" for k in range(chunks)]
    pieces_dir = fresh(os.path.join(root, "pieces"))
    subprocess.run(["split", "-b", str(per), "-d", "-a", "2", source, "piece"], cwd=pieces_dir,
                   check=True)
    pieces = [os.path.join(pieces_dir, f"piece{k:02d}") for k in range(chunks)]
    results = {"loads": []}
    for op in ("cut", "paste"):
        pairs = []
        for i in range(runs + 1):
            order = ("zep", "peer") if i % 2 else ("peer", "zep")
            sample = {}
            for tool in order:
                out = fresh(os.path.join(root, f"{op}-{tool}"))
                if op == "cut" and tool == "zep":
                    sample[tool] = run([zep, "c", source, str(per + HEADER)], out)
                    if i == 0:
                        check_pieces(source, [os.path.join(out, n) for n in names], per, HEADER,
                                     "zep")
                elif op == "cut":
                    sample[tool] = run(["split", "-b", str(per), "-d", "-a", "2", source, "p"],
                                       out)
                elif tool == "zep":
                    for n in names:
                        os.link(os.path.join(zep_set, n), os.path.join(out, n))
                    sample[tool] = run([zep, "p", "SOURCE.BIN"], out)
                    if i == 0 and not same_file(os.path.join(out, "SOURCE.BIN"), source):
                        sys.exit("the paste did not rebuild the source")
                else:
                    with open(os.path.join(out, "SOURCE.BIN"), "wb") as f:
                        sample[tool] = run(["cat"] + pieces, out, stdout=f)
                if op == "cut" and tool == "zep" and i == 0:
                    zep_set = fresh(os.path.join(root, "set"))
                    for n in names:
                        os.rename(os.path.join(out, n), os.path.join(zep_set, n))
                shutil.rmtree(out)
            if i > 0:
                pairs.append(sample)
                results["loads"].append(load())
        results[op] = {
            "ratio": statistics.median(p["zep"][0] / p["peer"][0] for p in pairs),
            "low": min(p["zep"][0] / p["peer"][0] for p in pairs),
            "high": max(p["zep"][0] / p["peer"][0] for p in pairs),
            "wall": statistics.median(p["zep"][0] for p in pairs),
            "peer": statistics.median(p["peer"][0] for p in pairs),
            "rss": statistics.median(p["zep"][2] for p in pairs),
        }
    return results


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dir", default=os.getcwd(), help="filesystem under test (default: here)")
    ap.add_argument("--size", type=int, default=1024, help="file size in MiB")
    ap.add_argument("--chunks", type=int, default=10)
    ap.add_argument("--runs", type=int, default=10, help="counted pairs per tool and build")
    ap.add_argument("--label", default=None,
                    help="the report is docs/sweep-LABEL.md (default: the file system's type)")
    ap.add_argument("builds", nargs="+", help="LABEL=PATH of a ZEP build")
    args = ap.parse_args()
    fs = filesystem_of(args.dir)
    root = tempfile.mkdtemp(prefix="zep-sweep-", dir=args.dir)
    rows = []
    try:
        source = os.path.join(fresh(os.path.join(root, "src")), "SOURCE.BIN")
        make_source(source, args.size * MiB)
        warm(source)
        for build in args.builds:
            label, zep = build.split("=", 1)
            print(f"measuring {label} on {fs} ...", file=sys.stderr)
            rows.append((label, measure(root, source, zep, args.chunks, args.runs)))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    lines = [
        f"{args.size} MiB in {args.chunks} chunks on {fs}, {os.cpu_count()} cores; "
        f"{args.runs} alternating pairs after a warm-up pair; ratio: median (min-max) of the "
        "pair-by-pair wall-time ratios; wall in seconds; peak RSS in KiB. "
        + provenance([x for _, r in rows for x in r["loads"]]),
        "",
        "| request | cut / split | cut wall | split wall | paste / cat | paste wall | cat wall |"
        " cut RSS | paste RSS | load |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    for label, r in rows:
        c, p = r["cut"], r["paste"]
        lines.append(
            f"| {label} | {c['ratio']:.3f} ({c['low']:.2f}-{c['high']:.2f}) | {c['wall']:.3f} |"
            f" {c['peer']:.3f} | {p['ratio']:.3f} ({p['low']:.2f}-{p['high']:.2f}) |"
            f" {p['wall']:.3f} | {p['peer']:.3f} | {int(c['rss'])} | {int(p['rss'])} |"
            f" {spread(r['loads'])} |")
    text = "\n".join(lines)
    print(text)
    docs = os.path.join(here, "..", "docs")
    os.makedirs(docs, exist_ok=True)
    with open(os.path.join(docs, f"sweep-{args.label or fs}.md"), "w") as f:
        f.write(text + "\n")


if __name__ == "__main__":
    main()
