#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: small files from the formats' edge cases.

The seeds are committed; run this only to change them.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def record(i, first=None):
    body = bytes(((k * 7 + i) % 256) for k in range(61))
    body = body.replace(b"\x00", b"\x0a")
    return bytes([first if first is not None else 1 + i % 250]) + body


def ama(records, tail=b""):
    return b"\x00" * 64 + b"".join(records) + tail


AWKWARD = bytes([0x0A, 0x0D, 0x1A] * 20 + [0x0D, 0x0A])
AMA = {
    "empty": b"",
    "inside_leading_part": b"\x41" * 63,
    "leading_part_only": b"\x41" * 64,
    "one_short": b"\x41" * 125,
    "one_record": ama([record(0)]),
    "short_tail": ama([record(0), record(1)], b"\x01" * 30),
    "end_mark_in_record_3": ama([record(i) for i in range(3)] + [record(3, 0)] + [record(4)]),
    "end_mark_first": ama([record(0, 0)]),
    "line_ends_and_eof_bytes": ama([b"\x1a" + AWKWARD[1:], AWKWARD]),
    "full_block": ama([record(i) for i in range(34)]),
    "one_over_a_block": ama([record(i) for i in range(35)]),
}


def merge_seed(limit_byte, old, entries):
    """entries: (kind, payload) with kind 0 file, 1 missing, 2 folder, 3 repeat, 4 output."""
    out = bytes([limit_byte, len(old)]) + old
    for kind, payload in entries:
        if kind == 0:
            out += bytes([0]) + struct.pack("<H", len(payload)) + payload
        elif kind == 3:
            out += bytes([3 + 5 * payload])
        else:
            out += bytes([kind])
    return out


MERGE = {
    "empty_list": merge_seed(0, b"old", []),
    "one_file": merge_seed(0, b"", [(0, AMA["one_record"])]),
    "two_files_share_a_block": merge_seed(0, b"", [(0, ama([record(i) for i in range(20)])),
                                                    (0, ama([record(i) for i in range(20, 40)]))]),
    "missing_between": merge_seed(0, b"", [(0, AMA["short_tail"]), (1, None), (0, AMA["one_record"])]),
    "folder_and_repeat": merge_seed(0, b"", [(0, AMA["end_mark_in_record_3"]), (2, None), (3, 0)]),
    "output_itself": merge_seed(0, ama([record(i) for i in range(3)]), [(4, None), (0, AMA["one_record"])]),
    "size_limit": merge_seed(201, b"old", [(0, ama([record(i) for i in range(100)]))]),
    "exactly_full": merge_seed(0, b"", [(0, AMA["full_block"])]),
}

if __name__ == "__main__":
    for folder, seeds in (("ama_reader", AMA), ("merge", MERGE)):
        for name, data in seeds.items():
            # The reader's fuzzer takes its buffer size from the first byte.
            payload = (b"\x00" + data) if folder == "ama_reader" else data
            (HERE / "seeds" / folder / f"{name}.bin").write_bytes(payload)
