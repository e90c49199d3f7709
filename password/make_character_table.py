#!/usr/bin/env python3
"""Reproduces character_table.txt, the 1968-character table of the site password derivation.

The table was generated once with this script and committed; it must never change, since
every user's site passwords depend on each of its characters. Character k is taken from
MD5("Quorvane character table " + k): the first digest byte below 248 (a multiple of 62,
so no character is favoured) indexes 0-9, A-Z, a-z.
"""
import hashlib
import string

ALPHABET = string.digits + string.ascii_uppercase + string.ascii_lowercase


def character(k: int) -> str:
    seed = f"Quorvane character table {k}".encode()
    while True:
        seed = hashlib.md5(seed).digest()
        for byte in seed:
            if byte < 248:
                return ALPHABET[byte % 62]


if __name__ == "__main__":
    print("".join(character(k) for k in range(1968)), end="")
