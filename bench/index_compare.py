#!/usr/bin/env python3
"""ostrel-cli index / find against mu index / mu find (maildir-utils) over one Maildir, in one run.

Measures, for each program, alternating so that both see the same machine state:
  - the first index of the Maildir (median of RUNS runs, each from an empty index) and its size;
  - a second index of the unchanged Maildir;
  - every query of bench/index_queries.txt, each run QUERY_RUNS times as a process (start-up
    included for both), its median and p95 and the number of hits;
  - the same queries inside one process (build/bench/bench_index_query, when it is built).

usage: bench/index_compare.py [--cli build/cli/ostrel-cli] [--count 2000] [--seed 1] [--runs 3]
                              [--query-runs 30] [--work /tmp/ostrel-index-bench] [--jobs N]
Installs maildir-utils with apt-get when `mu` is missing (root). The corpus comes from
../shared/bench/gen_corpus.py; its .eml files are hard-linked into WORK/Maildir/cur.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)


def timed(command):
    start = time.perf_counter()
    result = run(command)
    return time.perf_counter() - start, result


def folder_size(path):
    total = 0
    for root, _, files in os.walk(path):
        for name in files:
            total += os.path.getsize(os.path.join(root, name))
    return total


def p95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]


def ensure_mu():
    if shutil.which("mu"):
        return
    print("installing maildir-utils (mu) ...", file=sys.stderr)
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", "maildir-utils"], check=True,
                   stdout=subprocess.DEVNULL)


def make_maildir(corpus, maildir):
    if os.path.isdir(os.path.join(maildir, "cur")):
        return
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(maildir, sub), exist_ok=True)
    for i, name in enumerate(sorted(os.listdir(corpus))):
        if not name.endswith(".eml"):
            continue
        target = os.path.join(maildir, "cur", "%d.M%dP1.bench:2,S" % (1700000000 + i, i))
        os.link(os.path.join(corpus, name), target)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", default=os.path.join(REPO, "build", "cli", "ostrel-cli"))
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--query-runs", type=int, default=30)
    parser.add_argument("--jobs", type=int, default=0, help="ostrel-cli index --jobs (0: every processor)")
    parser.add_argument("--work", default="/tmp/ostrel-index-bench")
    parser.add_argument("--shared", default=os.path.join(REPO, "..", "shared", "bench"))
    args = parser.parse_args()

    if not os.access(args.cli, os.X_OK):
        sys.exit("index_compare: no ostrel-cli at %s" % args.cli)
    ensure_mu()
    os.makedirs(args.work, exist_ok=True)
    corpus = os.path.join(args.work, "corpus-%d-%d" % (args.count, args.seed))
    if not os.path.isdir(corpus):
        print("generating %d messages into %s ..." % (args.count, corpus), file=sys.stderr)
        subprocess.run([sys.executable, os.path.join(args.shared, "gen_corpus.py"), corpus, "--count", str(args.count),
                        "--seed", str(args.seed)], check=True, stdout=subprocess.DEVNULL)
    maildir = os.path.join(args.work, "Maildir")
    make_maildir(corpus, maildir)
    run(["sh", "-c", "cat %s/cur/* > /dev/null" % maildir])  # warm cache
    ostrel_index = os.path.join(args.work, "ostrel-index")
    mu_home = os.path.join(args.work, "mu-home")
    jobs = ["--jobs", str(args.jobs)] if args.jobs else []

    def ostrel_first():
        shutil.rmtree(ostrel_index, ignore_errors=True)
        return timed([args.cli, "index", "--quiet", "--index", ostrel_index] + jobs + [maildir])

    def ostrel_again():
        return timed([args.cli, "index", "--quiet", "--index", ostrel_index] + jobs + [maildir])

    def mu_first():
        shutil.rmtree(mu_home, ignore_errors=True)
        run(["mu", "init", "--maildir=" + maildir, "--muhome=" + mu_home])
        return timed(["mu", "index", "--muhome=" + mu_home, "--quiet"])

    def mu_again():
        return timed(["mu", "index", "--muhome=" + mu_home, "--quiet"])

    print("== %d messages in %s, %d processors, load %s" % (len(os.listdir(os.path.join(maildir, "cur"))), maildir,
                                                          os.cpu_count(), open("/proc/loadavg").read().split()[0]))
    first = {"ostrel": [], "mu": []}
    again = {"ostrel": [], "mu": []}
    for _ in range(args.runs):
        for name, start, repeat in (("ostrel", ostrel_first, ostrel_again), ("mu", mu_first, mu_again)):
            seconds, result = start()
            if result.returncode not in (0, 1):
                sys.exit("%s index failed: %s" % (name, result.stderr))
            first[name].append(seconds)
            again[name].append(repeat()[0])
    ostrel_size = folder_size(ostrel_index)
    mu_size = folder_size(os.path.join(mu_home, "xapian"))
    print("\n== index (median of %d)" % args.runs)
    print("%-10s %10s %12s %14s" % ("program", "first s", "size MB", "unchanged s"))
    for name, size in (("ostrel", ostrel_size), ("mu", mu_size)):
        print("%-10s %10.2f %12.1f %14.3f" % (name, statistics.median(first[name]), size / 1048576,
                                              statistics.median(again[name])))
    ratio = statistics.median(first["ostrel"]) / statistics.median(first["mu"])
    print("ostrel/mu time %.2f, size %.2f; ostrel unchanged re-run %.1f %% of its first run" % (
        ratio, ostrel_size / mu_size, 100 * statistics.median(again["ostrel"]) / statistics.median(first["ostrel"])))

    print("\n== queries (%d runs each, process start-up included)" % args.query_runs)
    print("%-18s %9s %9s %7s | %9s %9s %7s" % ("query", "ostrel ms", "p95 ms", "hits", "mu ms", "p95 ms", "hits"))
    worst = 0.0
    for line in open(os.path.join(REPO, "bench", "index_queries.txt"), encoding="utf-8"):
        if not line.strip() or line.startswith("#"):
            continue
        name, ours, theirs = (part.strip() for part in line.split("|"))
        ours_command = [args.cli, "find", "--index", ostrel_index, "--limit", "0", ours]
        mu_command = ["mu", "find", "--muhome=" + mu_home, "--fields=l", theirs]
        times = {"ostrel": [], "mu": []}
        hits = {}
        for _ in range(args.query_runs):
            for key, command in (("ostrel", ours_command), ("mu", mu_command)):
                seconds, result = timed(command)
                times[key].append(seconds * 1000)
                hits[key] = len([l for l in result.stdout.splitlines() if l.strip()])
        worst = max(worst, p95(times["ostrel"]))
        print("%-18s %9.1f %9.1f %7d | %9.1f %9.1f %7d" % (
            name, statistics.median(times["ostrel"]), p95(times["ostrel"]), hits["ostrel"],
            statistics.median(times["mu"]), p95(times["mu"]), hits["mu"]))
    print("worst ostrel p95: %.1f ms" % worst)

    bench = os.path.join(os.path.dirname(os.path.dirname(args.cli)), "bench", "bench_index_query")
    if os.access(bench, os.X_OK):
        print("\n== the same queries inside one process (bench_index_query, %d runs each)" % (args.query_runs * 5))
        sys.stdout.flush()
        for limit in ("100", "0"):
            subprocess.run([bench, ostrel_index, os.path.join(REPO, "bench", "index_queries.txt"),
                            str(args.query_runs * 5), limit])
            sys.stdout.flush()


if __name__ == "__main__":
    main()
