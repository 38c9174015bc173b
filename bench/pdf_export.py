#!/usr/bin/env python3
"""ostrel-cli export pdf over the first COUNT messages of a corpus, with --jobs 1 and --jobs 2 (and
--bundle with --jobs 2): messages a second, and the peak memory of the whole process tree (the program
and the web engine's processes it starts), sampled every 50 ms as the sum of each process's
proportional set size (PSS, so shared libraries count once). Ratios are only meaningful within one
run of this script, on a machine that is otherwise idle.

usage: bench/pdf_export.py [path/to/ostrel-cli] [corpus folder]
environment: COUNT (200), WORK (/tmp/ostrel-pdf-bench: outputs, never the repository),
             TIMEOUT (--pdf-timeout, 60)
"""
import os
import shutil
import subprocess
import sys
import time

repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
cli = sys.argv[1] if len(sys.argv) > 1 else os.path.join(repo, "build", "cli", "ostrel-cli")
corpus = sys.argv[2] if len(sys.argv) > 2 else os.path.join(repo, "..", "shared", "corpus")
count = int(os.environ.get("COUNT", "200"))
work = os.environ.get("WORK", "/tmp/ostrel-pdf-bench")
timeout = os.environ.get("TIMEOUT", "60")


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(parent, []).append(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run(arguments):
    start = time.monotonic()
    process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    peak = 0
    while process.poll() is None:
        peak = max(peak, sum(pss_kib(pid) for pid in descendants(process.pid)))
        time.sleep(0.05)
    errors = process.stderr.read()
    return time.monotonic() - start, peak, process.returncode, errors


def main():
    if not os.access(cli, os.X_OK):
        sys.exit(f"pdf_export: no ostrel-cli at {cli}")
    files = []
    for folder, _, names in sorted(os.walk(corpus)):
        for name in sorted(names):
            if name.endswith((".eml", ".msg")):
                files.append(os.path.join(folder, name))
    files = files[:count]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    listing = os.path.join(work, "list.txt")
    with open(listing, "w") as out:
        out.write("\n".join(files) + "\n")
    print(f"{len(files)} messages of {corpus}")
    cases = [("export pdf --jobs 1", ["--jobs", "1", "--out", os.path.join(work, "j1")]),
             ("export pdf --jobs 2", ["--jobs", "2", "--out", os.path.join(work, "j2")]),
             ("export pdf --jobs 2 --bundle", ["--jobs", "2", "--bundle", os.path.join(work, "bundle.pdf")])]
    for label, options in cases:
        seconds, peak, status, errors = run([cli, "export", "pdf", "--quiet", "--pdf-timeout", timeout,
                                             "--files-from", listing] + options)
        failures = [line for line in errors.splitlines() if line]
        print(f"{label:30s} {seconds:7.1f} s  {len(files) / seconds:5.2f} messages/s  "
              f"peak PSS of the process tree {peak / 1024:6.0f} MiB  exit {status}, {len(failures)} failures")
        for line in failures[:5]:
            print("    " + line)


main()
