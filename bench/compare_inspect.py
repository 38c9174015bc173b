#!/usr/bin/env python3
"""Compares what two builds of ostrel-cli read from the same messages.

Runs `inspect --json` of each build over the given folders (or reads two saved outputs) and counts,
for every field, how many messages changed. Parts are compared by index; a part's body and an
attachment's size and hash count as fields of their own.

  bench/compare_inspect.py OLD_CLI NEW_CLI FOLDER...        # run both builds
  bench/compare_inspect.py --saved OLD.json NEW.json        # compare saved outputs
  add --show FIELD to list the files where FIELD changed.
"""
import json
import subprocess
import sys
from collections import Counter, defaultdict

MESSAGE_FIELDS = ["error", "subject", "contentType", "charSet", "contentTransferEncoding", "from", "to", "cc",
                  "replyTo", "sender", "date", "encoding", "body", "boundaries"]
PART_FIELDS = ["kind", "contentType", "charSet", "name", "fileName", "contentTransfer", "parentPart", "body",
               "size", "sha256", "alsoAttachment"]


def inspect(cli, folders):
    run = subprocess.run([cli, "inspect", "--json", *folders], capture_output=True, text=True)
    return json.loads(run.stdout)


def changed_fields(old, new):
    fields = []
    for field in MESSAGE_FIELDS:
        if old.get(field) != new.get(field):
            fields.append(field)
    old_parts, new_parts = old.get("parts", []), new.get("parts", [])
    if len(old_parts) != len(new_parts):
        fields.append("parts.count")
    for index in range(min(len(old_parts), len(new_parts))):
        for field in PART_FIELDS:
            if old_parts[index].get(field) != new_parts[index].get(field):
                fields.append("parts." + field)
    if old.get("diagnostics", []) != new.get("diagnostics", []):
        fields.append("diagnostics")
    return sorted(set(fields))


def main(argv):
    show = None
    if "--show" in argv:
        at = argv.index("--show")
        show = argv[at + 1]
        del argv[at:at + 2]
    if argv and argv[0] == "--saved":
        old_list = json.load(open(argv[1]))
        new_list = json.load(open(argv[2]))
    elif len(argv) >= 3:
        old_list = inspect(argv[0], argv[2:])
        new_list = inspect(argv[1], argv[2:])
    else:
        print(__doc__)
        return 2
    old_by_file = {item["file"]: item for item in old_list}
    counts = Counter()
    files = defaultdict(list)
    kinds = Counter()
    changed_messages = 0
    for new in new_list:
        old = old_by_file.get(new["file"])
        if old is None:
            continue
        fields = changed_fields(old, new)
        if any(field != "diagnostics" for field in fields):
            changed_messages += 1
        for field in fields:
            counts[field] += 1
            files[field].append(new["file"])
        for diagnostic in {d["kind"] for d in new.get("diagnostics", [])}:
            kinds[diagnostic] += 1
    failed_old = sum(1 for item in old_list if item.get("error"))
    failed_new = sum(1 for item in new_list if item.get("error"))
    print(f"messages: {len(new_list)}; changed: {changed_messages}; load errors before/after: {failed_old}/{failed_new}")
    print("| field | messages changed |")
    print("|---|---|")
    for field, count in sorted(counts.items(), key=lambda item: (-item[1], item[0])):
        print(f"| {field} | {count} |")
    if kinds:
        print("\n| diagnostic | messages |")
        print("|---|---|")
        for kind, count in sorted(kinds.items(), key=lambda item: (-item[1], item[0])):
            print(f"| {kind} | {count} |")
    if show:
        print(f"\nfiles where {show} changed:")
        for name in files.get(show, []):
            print("  " + name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
