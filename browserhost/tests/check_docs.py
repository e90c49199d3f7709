#!/usr/bin/env python3
"""docs/scenarios.md against the host's command table.

Usage: check_docs.py DOC -- COMMAND...   (COMMAND runs `browserhost --commands`)

Every command the host lists must appear, written exactly as listed, in the first column of
a table under "## Commands"; every command written there must be one the host has.
"""
import re
import subprocess
import sys


def documented_forms(doc_text):
    forms = []
    in_commands = False
    for line in doc_text.splitlines():
        if line.startswith("## "):
            in_commands = line.strip() == "## Commands"
            continue
        if not in_commands or not line.startswith("|"):
            continue
        # The first cell ends at the first bar that is not written \|.
        cell = re.split(r"(?<!\\)\|", line[1:], maxsplit=1)[0]
        for span in re.findall(r"`([^`]*)`", cell):
            forms.append(span.replace("\\|", "|"))
    return forms


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        documented = documented_forms(f.read())
    out = subprocess.run(sys.argv[3:] + ["--commands"], stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, check=True).stdout
    hosted = [line.strip() for line in out.splitlines() if line.strip()]
    if not hosted:
        sys.exit("the host listed no commands")
    missing = [c for c in hosted if c not in documented]
    unknown = [c for c in documented if c not in hosted]
    for c in missing:
        print(f"not in {sys.argv[1]}: `{c}`")
    for c in unknown:
        print(f"documented but not a command of the host: `{c}`")
    print(f"{len(hosted)} commands, {len(documented)} documented forms")
    sys.exit(1 if missing or unknown else 0)


if __name__ == "__main__":
    main()
