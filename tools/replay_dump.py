#!/usr/bin/env python3
"""Prints a Skirmora replay (--record FILE) one item a line: header, events, digests.
Usage: replay_dump.py FILE. The format is in README.md ("Replays")."""
import struct
import sys
import zlib

KINDS = ["pointer-down", "pointer-move", "pointer-up", "key", "pad-connected", "pad-button", "pad-axis",
         "focus", "background", "screen-size"]


def digest(data, at):
    second, frame, rnd, wallet, gems = struct.unpack_from("<IIiii", data, at)
    fighters = [struct.unpack_from("<fffii", data, at + 20 + 20 * i) for i in range(2)]
    text = f"second {second} frame {frame} round {rnd} wallet {wallet} gems {gems}"
    for name, (x, y, z, hp, ammo) in zip(("player", "opponent"), fighters):
        text += f" {name} ({x:.3f} {y:.3f} {z:.3f}) hp {hp} ammo {ammo}"
    return text, at + 60


def main(path):
    data = open(path, "rb").read()
    if data[:8] != b"SKRMRPLY":
        sys.exit(f"{path}: not a replay")
    print("format", struct.unpack_from("<I", data, 8)[0])
    at = 12
    while at < len(data):
        kind, length = struct.unpack_from("<cI", data, at)
        payload = data[at + 5:at + 5 + length]
        (crc,) = struct.unpack_from("<I", data, at + 5 + length)
        if zlib.crc32(data[at:at + 5 + length]) != crc:
            sys.exit(f"{path}: damaged record at byte {at}")
        at += 9 + length
        if kind == b"H":
            for line in payload.decode().splitlines():
                print("header", line)
        elif kind == b"E":
            frames, watch = struct.unpack_from("<II", payload, 0)
            print("end frames", frames, "watch-from", watch, "digest", digest(payload, 8)[0])
        elif kind == b"B":
            second, last = struct.unpack_from("<II", payload, 0)
            print("block second", second, "last-frame", last)
            p = 8
            while p < len(payload):
                tag = payload[p:p + 1]
                p += 1
                if tag == b"I":
                    frame, source, k, down, code, x, y = struct.unpack_from("<IBBBidd", payload, p)
                    p += 27
                    print(f"  input frame {frame} {('device', 'script')[source]} {KINDS[k]} down {down} "
                          f"code {code} x {x:.6f} y {y:.6f}")
                elif tag == b"T":
                    frame, seconds = struct.unpack_from("<If", payload, p)
                    p += 8
                    print(f"  frame-time frame {frame} {seconds:.6f}")
                elif tag == b"W":
                    frame, ms = struct.unpack_from("<IH", payload, p)
                    p += 6
                    print(f"  wall-clock frame {frame} {ms}")
                elif tag == b"D":
                    text, p = digest(payload, p)
                    print("  digest", text)
                elif tag == b"M":
                    print("  match-start frame", struct.unpack_from("<I", payload, p)[0])
                    p += 4


if __name__ == "__main__":
    main(sys.argv[1])
