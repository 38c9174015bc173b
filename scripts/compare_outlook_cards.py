#!/usr/bin/env python3
"""Compares the vCards and iCalendar files ostrel-cli writes for the contacts and appointments of
Outlook .pst/.ost files (the .vcf / .ics files "export attachments" writes) with readpst's (Debian package pst-utils,
`readpst -e`), field by field.

Usage: scripts/compare_outlook_cards.py OSTREL_CLI PST...
For every field readpst writes (vCard: FN, N, EMAIL, TEL, ORG, TITLE, ADR, URL, BDAY, NOTE;
iCalendar: SUMMARY, DESCRIPTION, LOCATION, DTSTART, DTEND, RRULE, ORGANIZER, ATTENDEE) it checks that
ours holds the same value (readpst's FN is how Outlook files the contact, which ours writes as
N's SORT-AS beside the display name in FN). Values are compared as values: folding and escapes
undone, telephone numbers by their digits, times as instants (ours may be written in the item's
time zone, readpst's in UTC), RRULE as a set of parts with readpst's defaults. Prints one line per difference, then a
Markdown table."""

import datetime
import os
import re
import subprocess
import sys
import tempfile


def content_lines(text):
    """(NAME, {PARAM: value}, value) for each unfolded line."""
    text = re.sub(r"\r?\n[ \t]", "", text)
    lines = []
    for line in text.splitlines():
        if ":" not in line:
            continue
        # The value starts at the first ':' outside a quoted parameter value.
        quoted, at = False, 0
        for at, c in enumerate(line):
            if c == '"':
                quoted = not quoted
            elif c == ":" and not quoted:
                break
        head, value = line[:at], line[at + 1:]
        name, *params = head.split(";")
        lines.append((name.upper(), dict(p.split("=", 1) if "=" in p else (p, "") for p in params), value))
    return lines


def unescape(value):
    return re.sub(r"\\([nN,;\\])", lambda m: "\n" if m.group(1) in "nN" else m.group(1), value)


def norm(text):
    return re.sub(r"\s+", " ", text or "").strip().lower()


def card_fields(text):
    fields = {}
    for name, params, value in content_lines(text):
        if name in ("FN", "TITLE", "NOTE", "NICKNAME"):
            fields.setdefault(name, set()).add(norm(unescape(value)))
        elif name == "N" and "SORT-AS" in params:
            # How the contact is filed, which readpst writes as its FN.
            fields.setdefault("FN", set()).add(norm(params["SORT-AS"].strip('"')))
            parts = tuple(norm(unescape(p)) for p in re.split(r"(?<!\\);", value))
            fields.setdefault(name, set()).add(parts)
        elif name == "N" or name == "ADR" or name == "ORG":
            parts = tuple(norm(unescape(p)) for p in re.split(r"(?<!\\);", value))
            while parts and not parts[-1]:
                parts = parts[:-1]
            fields.setdefault(name, set()).add(parts)
        elif name == "EMAIL":
            fields.setdefault(name, set()).add(norm(unescape(value)))
        elif name == "TEL":
            fields.setdefault(name, set()).add(re.sub(r"[^0-9+]", "", value))
        elif name == "URL":
            fields.setdefault(name, set()).add(value.strip().rstrip("/"))
        elif name == "BDAY":
            fields.setdefault(name, set()).add(re.sub(r"[^0-9]", "", value)[:8])
    return fields


def zone_offsets(lines):
    """The UTC offsets (minutes) a VTIMEZONE names; readpst's times are compared against each."""
    offsets = set()
    for name, _, value in lines:
        if name == "TZOFFSETTO":
            sign = -1 if value.startswith("-") else 1
            offsets.add(sign * (int(value[1:3]) * 60 + int(value[3:5])))
    return offsets or {0}


def instant(value, params, offsets):
    """The set of UTC instants a DTSTART/DTEND value may stand for."""
    value = value.strip()
    if params.get("VALUE") == "DATE" or re.fullmatch(r"\d{8}", value):
        return {"date " + value[:8]}
    moment = datetime.datetime.strptime(value[:15], "%Y%m%dT%H%M%S")
    if value.endswith("Z"):
        return {moment.strftime("%Y%m%dT%H%M%S")}
    return {(moment - datetime.timedelta(minutes=o)).strftime("%Y%m%dT%H%M%S") for o in offsets}


def rule_parts(value):
    parts = dict(p.split("=", 1) for p in value.split(";") if "=" in p)
    if parts.get("INTERVAL") == "1":
        del parts["INTERVAL"]
    parts.pop("WKST", None)
    return parts


def event_fields(text):
    lines = content_lines(text)
    offsets = zone_offsets(lines)
    fields = {}
    in_event = False
    for name, params, value in lines:
        if name == "BEGIN" and value == "VEVENT":
            in_event = True
        elif name == "END" and value == "VEVENT":
            in_event = False
        if not in_event:
            continue
        if name in ("SUMMARY", "DESCRIPTION", "LOCATION"):
            fields[name] = norm(unescape(value))
        elif name in ("DTSTART", "DTEND"):
            fields[name] = instant(value, params, offsets)
        elif name == "RRULE":
            fields[name] = rule_parts(value)
        elif name in ("ORGANIZER", "ATTENDEE"):
            fields.setdefault(name, set()).add(value.lower().replace("mailto:", ""))
    return fields


def compare_fields(ours, peer):
    """(agreeing, compared, differences) over the fields the peer wrote."""
    agree, diffs = 0, []
    for name, value in peer.items():
        mine = ours.get(name)
        if name in ("DTSTART", "DTEND"):
            same = mine is not None and bool(mine & value)
        elif isinstance(value, set):
            same = mine is not None and value <= mine
        else:
            same = mine == value
        if same:
            agree += 1
        else:
            diffs.append(f"{name}: {mine!r:.120} vs {value!r:.120}")
    return agree, len(peer), diffs


def read_all(folder, extension):
    found = []
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            if name.lower().endswith(extension):
                with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                    found.append((name, f.read()))
    return found


def pair(ours, peer, key):
    """Pairs each peer item with the first of ours with the same key, else in order."""
    left = list(ours)
    pairs = []
    for item in peer:
        match = next((o for o in left if key(o) == key(item)), left[0] if left else None)
        if match is not None:
            left.remove(match)
        pairs.append((match, item))
    return pairs


def main():
    cli, psts = sys.argv[1], sys.argv[2:]
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for index, pst in enumerate(psts):
            row = {"file": os.path.basename(pst), "cards": "", "card fields": "", "events": "", "event fields": "",
                   "note": ""}
            rows.append(row)
            peer_dir = os.path.join(tmp, f"peer{index}")
            os.makedirs(peer_dir)
            run = subprocess.run(["readpst", "-e", "-8", "-q", "-o", peer_dir, pst], capture_output=True)
            if run.returncode != 0:
                row["note"] = "readpst: " + run.stderr.decode(errors="replace").strip()[:120]
                continue
            ours = {}
            for kind, extension in (("vcf", ".vcf"), ("ics", ".ics")):
                out = os.path.join(tmp, f"ours{index}-{kind}")
                done = subprocess.run([cli, "export", "attachments", "--quiet", "--out", out, pst], capture_output=True)
                if done.returncode != 0:
                    row["note"] += "ostrel-cli export attachments: " + done.stderr.decode(errors="replace").strip()[:120]
                ours[kind] = read_all(out, extension)
            for kind, extension, parse, count, fields_key in (
                    ("vcf", ".vcf", card_fields, "cards", "card fields"),
                    ("ics", ".ics", event_fields, "events", "event fields")):
                peer_items = [parse(text) for _, text in read_all(peer_dir, extension)]
                our_items = [parse(text) for _, text in ours[kind]]
                row[count] = f"{len(our_items)} / {len(peer_items)}"
                agree = total = 0
                key = (lambda f: f.get("EMAIL") or f.get("FN")) if kind == "vcf" else (lambda f: f.get("SUMMARY"))
                for mine, theirs in pair(our_items, peer_items, key):
                    a, t, diffs = compare_fields(mine or {}, theirs)
                    agree, total = agree + a, total + t
                    for diff in diffs:
                        print(f"{row['file']} {kind}: {diff}")
                row[fields_key] = f"{agree} / {total}"
    print()
    print("| file | vCards (ours / readpst) | vCard fields equal | events (ours / readpst) | event fields equal | note |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        print(f"| {r['file']} | {r['cards']} | {r['card fields']} | {r['events']} | {r['event fields']} | {r['note']} |")


if __name__ == "__main__":
    main()
