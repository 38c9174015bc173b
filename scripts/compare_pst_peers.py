#!/usr/bin/env python3
"""Compares ostrel-cli's reading of Outlook .pst/.ost files with readpst's (Debian package pst-utils):
the folder tree, the number of items in each folder, and for each message its subject, plain body
text and attachments (names and sha256 of the bytes), through the same checks as
compare_msg_peers.py.

Usage: scripts/compare_pst_peers.py OSTREL_CLI PST...
readpst writes mail as .eml files and other items as .ics / .vcf; those count in the folder's items
but only mail is compared field by field. Messages are paired in folder order. Prints one line per
difference, then a Markdown table."""

import email
import email.policy
import json
import os
import re
import subprocess
import sys
import tempfile

from compare_msg_peers import attachments, compare, norm, parse, plain_text


def peer_items(pst, out):
    """readpst's items: {folder path below the store's top folder: [file paths in number order]}."""
    os.makedirs(out)
    run = subprocess.run(["readpst", "-e", "-8", "-b", "-q", "-o", out, pst], capture_output=True)
    if run.returncode != 0:
        raise RuntimeError(run.stderr.decode(errors="replace").strip()[:160] or f"exit {run.returncode}")
    folders = {}
    for root, _, names in os.walk(out):
        items = [n for n in names if os.path.splitext(n)[1] in (".eml", ".ics", ".vcf")]
        if not items:
            continue
        relative = os.path.relpath(root, out).split(os.sep)[1:]  # the first level is the store's top folder
        items.sort(key=lambda n: int(os.path.splitext(n)[0]) if os.path.splitext(n)[0].isdigit() else 0)
        folders["/".join(relative)] = [os.path.join(root, n) for n in items]
    return folders


def our_items(cli, pst):
    """ostrel-cli's messages: {folder path: [message addresses in order]}, or an error text."""
    run = subprocess.run([cli, "list", "--json", pst], capture_output=True)
    if run.returncode != 0:
        raise RuntimeError(run.stderr.decode(errors="replace").strip().splitlines()[0][:160])
    folders = {}
    for row in json.loads(run.stdout or b"[]"):
        address = row["message"][len(pst) + 1:]
        folder = address.rsplit("#", 1)[0] if "#" in address else ""
        folders.setdefault(folder, []).append(row["message"])
    return folders


def our_eml(cli, address, out):
    os.makedirs(out, exist_ok=True)
    subprocess.run([cli, "export", "eml", "--quiet", "--out", out, address], capture_output=True, check=True)
    written = [os.path.join(out, n) for n in os.listdir(out)]
    return parse(written[0])


def attached_messages(message):
    """Each message/rfc822 part's message, parsed from its own bytes: readpst starts them with an
    mbox ">From " line, which is not part of the message."""
    found = []
    for part in message.walk():
        if part.get_content_type() != "message/rfc822":
            continue
        raw = part.as_bytes(policy=email.policy.default)
        body = re.split(rb"\r?\n\r?\n", raw, maxsplit=1)[1] if re.search(rb"\r?\n\r?\n", raw) else b""
        body = re.sub(rb"\A>?From [^\n]*\n", b"", body.lstrip(b"\r\n"))
        found.append(email.message_from_bytes(body, policy=email.policy.default))
    return found


def nested(message):
    """Subject, body text and attachments of each attached message, depth first (the attachment
    check of the outer message compares their names only)."""
    found = []
    for inner in attached_messages(message):
        found.append((norm(str(inner["subject"] or "")), norm(plain_text(inner).replace("\r\n", "\n")),
                      attachments(inner)))
        found += nested(inner)
    return found


def main():
    cli, psts = sys.argv[1], sys.argv[2:]
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for index, pst in enumerate(psts):
            name = os.path.basename(pst)
            row = {"file": name, "folders": "", "items": "", "mail": 0, "subject": 0, "body": 0, "attachments": 0,
                   "note": ""}
            rows.append(row)
            try:
                peer = peer_items(pst, os.path.join(tmp, f"peer{index}"))
            except RuntimeError as error:
                peer, row["note"] = None, f"readpst: {error}"
            try:
                ours = our_items(cli, pst)
            except RuntimeError as error:
                ours, row["note"] = None, (row["note"] + "; " if row["note"] else "") + f"ostrel-cli: {error}"
            if peer is None or ours is None:
                continue
            # Folders without items are not written by readpst; compare the folders that hold items.
            row["folders"] = "same" if sorted(peer) == sorted(ours) else f"{sorted(ours)} vs {sorted(peer)}"
            ours_count = sum(len(v) for v in ours.values())
            peer_count = sum(len(v) for v in peer.values())
            row["items"] = f"{ours_count} / {peer_count}"
            for folder in sorted(set(peer) & set(ours)):
                if len(peer[folder]) != len(ours[folder]):
                    print(f"{name} {folder or '(top)'}: {len(ours[folder])} items vs {len(peer[folder])}")
                for number, (address, peer_file) in enumerate(zip(ours[folder], peer[folder]), 1):
                    if not peer_file.endswith(".eml"):
                        continue
                    row["mail"] += 1
                    a = our_eml(cli, address, os.path.join(tmp, f"ours{index}", folder, str(number)))
                    b = parse(peer_file)
                    diffs = compare(a, b, row)
                    if nested(a) != nested(b):
                        diffs.append(f"attached messages {nested(a)!r:.200} vs {nested(b)!r:.200}")
                    if diffs:
                        print(f"{address}: " + "; ".join(diffs))
    print()
    print("| file | folders with items | items (ours / readpst) | mail compared | same subject | same body text |"
          " same attachments (names+sha256) | note |")
    print("|---|---|---|---|---|---|---|---|")
    for r in rows:
        print(f"| {r['file']} | {r['folders']} | {r['items']} | {r['mail']} | {r['subject']} | {r['body']} |"
              f" {r['attachments']} | {r['note']} |")


if __name__ == "__main__":
    main()
