#!/usr/bin/env python3
"""Compares ostrel-cli's conversion of Outlook .msg files with msgconvert's (Debian package
libemail-outlook-message-perl): subject, plain body text and attachments (names and bytes).

Usage: scripts/compare_msg_peers.py OSTREL_CLI FOLDER...
Prints one line per file that differs, then a Markdown table of the agreement."""

import email
import email.policy
import hashlib
import os
import re
import subprocess
import sys
import tempfile


def parse(path):
    with open(path, "rb") as f:
        return email.message_from_binary_file(f, policy=email.policy.default)


def plain_text(message):
    for part in message.walk():
        if part.get_content_type() == "text/plain" and part.get_filename() is None:
            try:
                return part.get_content()
            except Exception:
                return part.get_payload(decode=True).decode("utf-8", "replace")
    return ""


def attachments(message, top=True):
    found = []
    for part in message.iter_attachments() if message.is_multipart() else []:
        if part.get_content_type() == "message/rfc822":
            # An attached item is converted by each tool in its own way: compare its name only.
            name = re.sub(r"\.(eml|msg)$", "", part.get_filename() or "")
            found.append((name, "message"))
            continue
        if part.is_multipart():
            found += attachments(part, False)
            continue
        if part.get_content_type() == "application/rtf" and part.get_content_disposition() == "inline":
            continue  # the body's RTF form, which msgconvert and readpst keep without a name
        name = part.get_filename()
        if name is None:
            continue
        if part.get_content_type() in ("application/vnd.ms-outlook",) or name.lower().endswith(".msg"):
            found.append((re.sub(r"\.(eml|msg)$", "", name), "message"))
            continue
        data = part.get_payload(decode=True) or b""
        found.append((name, hashlib.sha256(data).hexdigest()))
    if top:
        # Inline parts inside multipart/related or alternative count too.
        for part in message.walk():
            if part.get_content_disposition() == "inline" and part.get_filename() and \
                    part.get_content_type() != "application/rtf":
                item = (part.get_filename(), hashlib.sha256(part.get_payload(decode=True) or b"").hexdigest())
                if item not in found:
                    found.append(item)
    return sorted(found)


def without_item_block(message, text):
    """Our text of a non-mail item opens with a block of its key fields, which the peer does not
    write: leave it out of the comparison (up to the first empty line)."""
    item_class = str(message["X-Message-Class"] or "")
    if item_class and not item_class.lower().startswith("ipm.note") and text.startswith(
            ("Appointment\n", "Meeting\n", "Task\n", "Contact\n", "Note\n")):
        return text.split("\n\n", 1)[1] if "\n\n" in text else ""
    return text


def norm(text):
    return re.sub(r"\s+", " ", text or "").strip()


def compare(ours, peer, counts):
    """Adds 1 to counts["subject"], ["body"] and ["attachments"] for each that agrees; gives the
    differences as text."""
    diffs = []
    if norm(str(ours["subject"] or "")) == norm(str(peer["subject"] or "")):
        counts["subject"] += 1
    else:
        diffs.append(f"subject {str(ours['subject'])!r} vs {str(peer['subject'])!r}")
    ours_text = without_item_block(ours, plain_text(ours).replace("\r\n", "\n"))
    if norm(ours_text) == norm(plain_text(peer)):
        counts["body"] += 1
    else:
        diffs.append(f"body {norm(ours_text)[:60]!r} vs {norm(plain_text(peer))[:60]!r}")
    if attachments(ours) == attachments(peer):
        counts["attachments"] += 1
    else:
        diffs.append(f"attachments {attachments(ours)} vs {attachments(peer)}")
    return diffs


def main():
    cli, folders = sys.argv[1], sys.argv[2:]
    files = []
    for folder in folders:
        for root, _, names in os.walk(folder):
            files += [os.path.join(root, n) for n in sorted(names) if n.lower().endswith(".msg")]
    counts = {"files": 0, "peer failed": 0, "subject": 0, "body": 0, "attachments": 0}
    with tempfile.TemporaryDirectory() as tmp:
        for path in files:
            counts["files"] += 1
            work = os.path.join(tmp, str(counts["files"]))
            os.makedirs(work)
            local = os.path.join(work, "item.msg")
            with open(path, "rb") as src, open(local, "wb") as dst:
                dst.write(src.read())
            peer = subprocess.run(["msgconvert", "--outfile", os.path.join(work, "peer.eml"), local],
                                  cwd=work, capture_output=True)
            ours = subprocess.run([cli, "export", "eml", "--out", os.path.join(work, "ours"), local], capture_output=True)
            if peer.returncode != 0 or not os.path.exists(os.path.join(work, "peer.eml")):
                counts["peer failed"] += 1
                print(f"{path}: msgconvert failed: {peer.stderr.decode(errors='replace').strip()[:120]}")
                continue
            if ours.returncode != 0:
                print(f"{path}: ostrel-cli failed: {ours.stderr.decode(errors='replace').strip()[:120]}")
                continue
            a, b = parse(os.path.join(work, "ours", "item.eml")), parse(os.path.join(work, "peer.eml"))
            diffs = compare(a, b, counts)
            if diffs:
                print(f"{path}: " + "; ".join(diffs))
    compared = counts["files"] - counts["peer failed"]
    print()
    print("| files | msgconvert failed | compared | same subject | same body text | same attachments (names+bytes) |")
    print("|---|---|---|---|---|---|")
    print(f"| {counts['files']} | {counts['peer failed']} | {compared} | {counts['subject']} | {counts['body']} | {counts['attachments']} |")


if __name__ == "__main__":
    main()
