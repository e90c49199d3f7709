#!/usr/bin/env python3
"""Turns the public suffix list into the compact table compiled into the products.

Usage: make_suffix_table.py LIST.dat OUT.inc [VERSION]

VERSION names the list when the file itself carries no "VERSION:" line (a distribution's
package version, say); the table records it with the file's SHA-256.

Every rule becomes a name (lower-case ASCII, Unicode labels in their xn-- form) with the
kinds of rule that stand for it: the name itself, "*." + name, "!" + name. The names are
sorted bytewise and stored back to back in one string; each entry packs the name's offset,
length and kinds into 32 bits, so a lookup is a binary search over 4-byte entries.
"""
import hashlib
import re
import sys

KIND_PLAIN, KIND_WILDCARD, KIND_EXCEPTION = 1, 2, 4
OFFSET_BITS, LENGTH_BITS = 20, 9


def ascii_label(label):
    if all(ord(c) < 128 for c in label):
        return label.lower()
    return "xn--" + label.encode("punycode").decode("ascii")


def ascii_name(name):
    return ".".join(ascii_label(label) for label in name.split("."))


def main(source, target, version):
    kinds = {}
    with open(source, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:16]
    with open(source, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            m = re.match(r"//\s*VERSION:\s*(\S+)", line)
            if m:
                version = m.group(1)
            if not line or line.startswith("//"):
                continue
            rule = line.split()[0]
            kind = KIND_PLAIN
            if rule.startswith("!"):
                kind, rule = KIND_EXCEPTION, rule[1:]
            elif rule.startswith("*."):
                kind, rule = KIND_WILDCARD, rule[2:]
            name = ascii_name(rule).encode("ascii")
            kinds[name] = kinds.get(name, 0) | kind

    names = sorted(kinds)
    blob = b"".join(names)
    if len(blob) >= 1 << OFFSET_BITS:
        sys.exit("suffix table: the names do not fit the offset field")
    entries, offset = [], 0
    for name in names:
        if len(name) >= 1 << LENGTH_BITS:
            sys.exit("suffix table: a name does not fit the length field")
        entries.append(offset | len(name) << OFFSET_BITS | kinds[name] << (OFFSET_BITS + LENGTH_BITS))
        offset += len(name)

    out = ["// Generated from the public suffix list by make_suffix_table.py. Do not edit.",
           f'#define QV_SUFFIX_LIST_VERSION "{version} (sha256 {digest})"',
           f"static const char kSuffixNames[{len(blob) + 1}] ="]
    for i in range(0, len(blob), 96):
        out.append('    "' + blob[i:i + 96].decode("ascii") + '"')
    out[-1] += ";"
    out.append(f"static const unsigned kSuffixEntries[{len(entries)}] = {{")
    for i in range(0, len(entries), 8):
        out.append("    " + ", ".join(f"0x{e:08x}u" for e in entries[i:i + 8]) + ",")
    out.append("};")
    with open(target, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else "unknown")
