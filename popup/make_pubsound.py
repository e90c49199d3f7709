#!/usr/bin/env python3
"""Writes pubsound.wav, the built-in "popup blocked" sound of Quorvane.dll.

A falling two-tone chirp of 2263 samples: RIFF WAVE, PCM, one channel, 11025 samples per
second, 8 bits per sample; 44 header bytes + 2263 data bytes = 2307 bytes. The data chunk has
an odd size and, like the whole file, no pad byte. Deterministic: the same bytes every run.

Usage: make_pubsound.py [OUTPUT]   (default: pubsound.wav beside this script)
"""
import math
import os
import struct
import sys

RATE = 11025
SAMPLES = 2263


def samples():
    out = bytearray()
    for n in range(SAMPLES):
        t = n / RATE
        # First half 1568 Hz, second half 1175 Hz: a short "blip-blop".
        freq = 1568.0 if n < SAMPLES // 2 else 1175.0
        # Quick attack, linear decay in each half, so neither half clicks.
        half = SAMPLES // 2
        pos = n if n < half else n - half
        length = half if n < half else SAMPLES - half
        envelope = min(1.0, pos / 40.0) * (1.0 - pos / length)
        value = 128 + round(100 * envelope * math.sin(2 * math.pi * freq * t))
        out.append(max(0, min(255, value)))
    return bytes(out)


def wave(data):
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)  # PCM, mono, 8-bit
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "pubsound.wav")
    blob = wave(samples())
    assert len(blob) == 2307, len(blob)
    with open(path, "wb") as f:
        f.write(blob)


if __name__ == "__main__":
    main()
