#!/usr/bin/env python3
"""ZEP against GNU split and cat, and against the floor of its copy rule.

For each file size, on the filesystem under test, it times the cut (10 and
100 chunks) against `split -b`, and the paste against `cat`, alternating the
tools, a warm-up and then RUNS measured runs each, and reports medians of
wall time, CPU time and peak resident memory. Every run's output is checked
against the source, so a fast wrong run cannot count.
"""
import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MiB = 1 << 20
HEADER = 19


def run(argv, cwd, stdout=subprocess.DEVNULL):
    """Runs argv and returns (wall seconds, cpu seconds, max RSS KiB).

    CPU time and peak memory come from GNU time: a child forked straight from
    this interpreter would count the interpreter's memory as its own peak.
    """
    subprocess.run(["sync"], check=True)
    with tempfile.NamedTemporaryFile("r") as usage:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-q", "-f", "%U %S %M", "-o", usage.name] + argv,
                              cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        if proc.returncode != 0:
            sys.exit(f"{argv[0]} failed ({proc.returncode}): "
                     f"{proc.stderr.decode(errors='replace')}")
        user, system, rss = usage.read().split()
    return wall, float(user) + float(system), int(rss)


def load():
    """The one-minute load average: every table gives it beside its figures,
    since on a shared machine it decides how far they can be trusted."""
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def spread(values):
    """Median (min-max) of a list of load averages."""
    return f"{statistics.median(values):.1f} ({min(values):.1f}-{max(values):.1f})"


def provenance(loads):
    """The caption's last sentence: when, and at what load, it was measured."""
    return (f"Measured on {time.strftime('%Y-%m-%d')}; "
            f"load average after each round: {spread(loads)}.")


def turning_rounds(ops, runs, check_warmup):
    """Runs each of `ops` (name: callable giving a sample) once a round, the
    order turning by one each round, after a warm-up round that is not
    counted and whose outputs `check_warmup` checks. Returns the samples by
    name and the load after each counted round."""
    samples = {op: [] for op in ops}
    loads = []
    for i in range(runs + 1):
        order = list(ops)
        order = order[i % len(order):] + order[:i % len(order)]
        got = {op: ops[op]() for op in order}
        if i == 0:
            check_warmup()
            continue
        for op in ops:
            samples[op].append(got[op])
        loads.append(load())
    return samples, loads


def same_file(a, b, skip_a=0):
    return subprocess.run(["cmp", "-s", "-i", f"{skip_a}:0", a, b]).returncode == 0


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.mkdir(path)
    return path


def make_source(path, size):
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, 16 * MiB)
            f.write(os.urandom(n))
            left -= n


def warm(path):
    """Reads a freshly written file a few times: until then reading it is
    measurably slower (about 60 against 38 ms for 64 MiB on tmpfs), which
    would charge whichever tool ran first."""
    for _ in range(4):
        with open(path, "rb", buffering=0) as f:
            while f.read(8 * MiB):
                pass


class Case:
    """One operation on one file size: ZEP, its peer and the floor."""

    def __init__(self, label, size, chunks):
        self.label, self.size, self.chunks = label, size, chunks
        self.samples = {"zep": [], "peer": [], "floor": []}
        self.loads = []

    def add(self, tool, sample):
        self.samples[tool].append(sample)

    def median(self, tool, field):
        return statistics.median(s[field] for s in self.samples[tool])

    def ratio(self, tool, other):
        """Median of the round-by-round wall-time ratios: the tools of one
        round ran back to back, so a drift of the machine's speed cancels."""
        return statistics.median(a[0] / b[0] for a, b in
                                 zip(self.samples[tool], self.samples[other]))


def bench_size(root, zep, floor, size, runs, cases):
    src_dir = fresh(os.path.join(root, "src"))
    source = os.path.join(src_dir, "SOURCE.BIN")
    make_source(source, size)
    warm(source)
    for chunks in (10, 100):
        per = -(-size // chunks)
        names = [f"SOURCE{k:02d}.ZEP" for k in range(chunks)]
        cut = Case(f"cut {chunks}", size, chunks)
        paste = Case(f"paste {chunks}", size, chunks)
        for i in range(runs + 1):
            keep = i > 0  # the first round is the warm-up
            order = ["zep", "peer", "floor"] if i % 2 else ["peer", "floor", "zep"]
            for tool in order:
                out = fresh(os.path.join(root, tool))
                if tool == "zep":
                    s = run([zep, "c", source, str(per + HEADER)], out)
                    pieces = [os.path.join(out, n) for n in names]
                    skip = HEADER
                elif tool == "peer":
                    s = run(["split", "-b", str(per), "-d", "-a", "2", source, "piece"], out)
                    pieces = [os.path.join(out, f"piece{k:02d}") for k in range(chunks)]
                    skip = 0
                else:
                    s = run([floor, "split", source, str(per), "F"], out)
                    pieces = [os.path.join(out, f"F{k:02d}") for k in range(chunks)]
                    skip = HEADER
                # ZEP writes the set's checksums beside it.
                companion = ["SOURCE.SUM"] if tool == "zep" else []
                if sorted(os.listdir(out)) != sorted(
                        [os.path.basename(p) for p in pieces] + companion):
                    sys.exit(f"{tool} cut wrote {sorted(os.listdir(out))[:5]}...")
                check_pieces(source, pieces, per, skip, tool)
                if keep:
                    cut.add(tool, s)

                rebuilt = os.path.join(out, "SOURCE.BIN")
                if tool == "zep":
                    s = run([zep, "p", "SOURCE.BIN"], out)
                elif tool == "peer":
                    with open(rebuilt, "wb") as f:
                        s = run(["cat"] + pieces, out, stdout=f)
                else:
                    s = run([floor, "join", rebuilt] + pieces, out)
                if not same_file(rebuilt, source):
                    sys.exit(f"{tool} paste did not rebuild the source")
                if keep:
                    paste.add(tool, s)
                shutil.rmtree(out)
            if keep:
                cut.loads.append(load())
                paste.loads.append(cut.loads[-1])
        cases += [cut, paste]
    shutil.rmtree(src_dir)


def check_pieces(source, pieces, per, skip, tool):
    # cmp is far faster than Python for the byte comparison itself.
    offset = 0
    for p in pieces:
        length = os.path.getsize(p) - skip
        r = subprocess.run(["cmp", "-s", "-n", str(length), "-i", f"{skip}:{offset}", p, source])
        if r.returncode != 0:
            sys.exit(f"{tool}: {os.path.basename(p)} differs from the source at {offset}")
        offset += length
    if offset != os.path.getsize(source):
        sys.exit(f"{tool}: pieces hold {offset} bytes, the source {os.path.getsize(source)}")


def filesystem_of(path):
    out = subprocess.run(["df", "-T", path], capture_output=True, text=True).stdout.splitlines()
    return out[-1].split()[1] if len(out) > 1 else "?"


def report(cases, label, fs, docs):
    lines = [
        f"Machine: {os.cpu_count()} cores, {platform.machine()}; filesystem under test: {fs}.",
        "Median of the measured runs; wall and CPU in seconds, peak RSS in KiB; the ratios are"
        " medians of the round-by-round ratios. The floor is the old copy rule in C: one read,"
        " one write and one position query per 32,767-byte block. "
        + provenance([x for c in cases for x in c.loads]),
        "",
        "| size | operation | ZEP wall | peer wall | ZEP/peer | floor wall | ZEP/floor |"
        " ZEP CPU | peer CPU | ZEP RSS | peer RSS | load |",
        "|---|---|---|---|---|---|---|---|---|---|---|---|",
    ]
    for c in cases:
        zw, pw, fw = (c.median(t, 0) for t in ("zep", "peer", "floor"))
        peer = "split" if c.label.startswith("cut") else "cat"
        lines.append(
            f"| {c.size // MiB} MiB | {c.label} (vs {peer}) | {zw:.3f} | {pw:.3f} |"
            f" {c.ratio('zep', 'peer'):.2f} | {fw:.3f} | {c.ratio('zep', 'floor'):.2f} | {c.median('zep', 1):.3f} | {c.median('peer', 1):.3f} |"
            f" {int(c.median('zep', 2))} | {int(c.median('peer', 2))} | {spread(c.loads)} |")
    sizes = sorted({c.size for c in cases})
    lines.append("")
    for op in sorted({c.label for c in cases}):
        by_size = {c.size: c.median("zep", 0) for c in cases if c.label == op}
        lines.append(f"- Growth of ZEP {op}: {sizes[-1] // MiB} MiB takes "
                     f"{by_size[sizes[-1]] / by_size[sizes[0]]:.1f} x the time of "
                     f"{sizes[0] // MiB} MiB ({sizes[-1] // sizes[0]} x the bytes).")
    text = "\n".join(lines)
    print(text)
    os.makedirs(docs, exist_ok=True)
    with open(os.path.join(docs, f"bench-{label}.md"), "w") as f:
        f.write(text + "\n")
    plot(cases, label, fs, docs)


def plot(cases, label, fs, docs):
    if shutil.which("gnuplot") is None:
        print("gnuplot not found: no plot written")
        return
    data = os.path.join(docs, f"throughput-{label}.dat")
    with open(data, "w") as f:
        f.write("# size_MiB zep_cut peer_cut zep_paste peer_paste (MiB/s, 10 chunks)\n")
        for size in sorted({c.size for c in cases}):
            row = [size // MiB]
            for op in ("cut 10", "paste 10"):
                c = next(c for c in cases if c.size == size and c.label == op)
                row += [size / MiB / c.median("zep", 0), size / MiB / c.median("peer", 0)]
            f.write(" ".join(f"{v:.1f}" for v in row) + "\n")
    png = os.path.join(docs, f"throughput-{label}.png")
    script = f"""
set terminal pngcairo size 900,540 noenhanced
set output '{png}'
set title 'Throughput against file size ({fs}, 10 chunks)'
set xlabel 'file size (MiB)'
set ylabel 'MiB/s'
set logscale x 2
set key bottom right
set grid
plot '{data}' using 1:2 with linespoints title 'ZEP c', \
     '{data}' using 1:3 with linespoints title 'split -b', \
     '{data}' using 1:4 with linespoints title 'ZEP p', \
     '{data}' using 1:5 with linespoints title 'cat'
"""
    r = subprocess.run(["gnuplot"], input=script, text=True, capture_output=True)
    if r.returncode != 0:
        script = script.replace("pngcairo", "png")
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
    os.unlink(data)
    print(f"plot: {png}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dir", default=os.getcwd(), help="filesystem under test (default: here)")
    ap.add_argument("--label", default=None, help="name for the report files (default: fs type)")
    ap.add_argument("--sizes", default="64,256,1024", help="file sizes in MiB")
    ap.add_argument("--runs", type=int, default=5, help="measured runs per tool")
    ap.add_argument("--zep", required=True)
    ap.add_argument("--floor", required=True)
    args = ap.parse_args()
    fs = filesystem_of(args.dir)
    root = tempfile.mkdtemp(prefix="zep-bench-", dir=args.dir)
    cases = []
    try:
        for size in (int(s) * MiB for s in args.sizes.split(",")):
            print(f"measuring {size // MiB} MiB ...", file=sys.stderr)
            bench_size(root, args.zep, args.floor, size, args.runs, cases)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    report(cases, args.label or fs, fs, os.path.join(here, "..", "docs"))


if __name__ == "__main__":
    main()
