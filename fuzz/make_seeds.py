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

def header(n):
    text = "02000000"
    digits = str(n)
    return bytes(0xC0 + ord(c) for c in text[: len(text) - len(digits)] + digits)


def block_file(records):
    """The 800 file that merge writes from the records."""
    out = b""
    blocks = max(1, (len(records) + 33) // 34)
    for b in range(blocks):
        out += header(b) + b"".join(r[:60] for r in records[b * 34:b * 34 + 34])
    return out + b"\xc6" * (blocks * 2048 - len(out))


FILLER = b"\xc6" * 62
CHECK = {
    # First byte even: the bytes are an 800 file.
    "no_records": b"\x00" + block_file([]),
    "one_block": b"\x00" + block_file([record(i) for i in range(20)]),
    "two_blocks": b"\x00" + block_file([record(i) for i in range(40)]),
    "filler_like_last_record": b"\x00" + block_file([record(i) for i in range(19)] + [FILLER]),
    "filler_like_alone_in_last_block": b"\x00" + block_file([record(i) for i in range(34)] + [FILLER]),
    "wrong_header": b"\x00" + block_file([record(i) for i in range(40)])[:2055] + b"\xf5"
                    + block_file([record(i) for i in range(40)])[2056:],
    "end_mark_in_slot": b"\x00" + block_file([record(i) for i in range(3)] + [record(3, 0)]),
    "part_block": b"\x00" + block_file([record(i) for i in range(3)]) + b"\xc6" * 100,
    "empty": b"\x00",
    # First byte odd: records to merge, given 1 + byte / 2 times.
    "merge_records": b"\x01" + b"".join(record(i) for i in range(10)),
    "merge_filler_at_the_end": b"\x01" + b"".join(record(i) for i in range(33)) + FILLER * 2,
    "merge_many_blocks": b"\x41" + b"".join(record(i) for i in range(17)),
}


def dup_record(kind, arg=0, payload=b""):
    """kind 0 new bytes, 1 copy of earlier record arg, 2 copy with one byte changed, 3 model record."""
    return bytes([kind + 4 * arg]) + payload


def dup_seed(files, paths):
    """files: lists of encoded records, each with a tail length; paths: file numbers."""
    out = bytes([len(files) - 1])
    for records, tail in files:
        out += bytes([len(records)]) + b"".join(records) + bytes([tail]) + b"\x41" * tail
    return out + bytes([len(paths) - 1]) + bytes(paths)


NEW = [dup_record(0, 0, record(i)) for i in range(6)]
DUPLICATES = {
    "no_repeats": dup_seed([(NEW, 0)], [0]),
    "file_given_twice": dup_seed([(NEW, 10)], [0, 0]),
    "run_across_files": dup_seed([(NEW, 0), ([dup_record(1, i) for i in (2, 3, 4)], 0)], [0, 1]),
    "near_repeat_byte_59": dup_seed([(NEW, 0), ([dup_record(2, 1, bytes([59, 1]))], 0)], [0, 1]),
    "near_repeat_byte_61": dup_seed([(NEW, 0), ([dup_record(2, 1, bytes([61, 1]))], 0)], [0, 1]),
    "model_records": dup_seed([([dup_record(3, i % 3) for i in range(12)], 5)], [0]),
    "missing_between": dup_seed([(NEW, 0), (NEW[:3], 0)], [0, 2, 1]),
    "end_mark": dup_seed([(NEW[:2] + [dup_record(0, 0, record(9, 0))] + NEW[2:], 0)], [0, 0]),
}

def against_seed(sources, change=b"\x00"):
    """sources: AMA files; change: its kind, then what it needs (three bytes a number)."""
    out = bytes([len(sources) - 1])
    for content in sources:
        out += bytes([len(content) // 64, len(content) % 64]) + content
    return out + change


def number(n):
    return struct.pack("<I", n)[:3]


TWO = [ama([record(i) for i in range(30)]), ama([record(i) for i in range(30, 40)], b"\x01" * 9)]
AGAINST = {
    "as_written": against_seed(TWO),
    "byte_flipped": against_seed(TWO, b"\x01" + number(600) + b"\x01"),
    "cut_short": against_seed(TWO, b"\x02" + number(2048)),
    "made_longer": against_seed(TWO, b"\x03" + number(100) + b"\xc6" * 100),
    "slots_swapped": against_seed(TWO, b"\x04" + number(3) + number(4)),
    "end_mark_and_tail": against_seed([AMA["end_mark_in_record_3"], AMA["short_tail"]]),
}

if __name__ == "__main__":
    for folder, seeds in (("ama_reader", AMA), ("merge", MERGE), ("check", CHECK),
                          ("duplicates", DUPLICATES), ("check_against", AGAINST)):
        for name, data in seeds.items():
            # The reader's fuzzer takes its buffer size from the first byte.
            payload = (b"\x00" + data) if folder == "ama_reader" else data
            (HERE / "seeds" / folder).mkdir(exist_ok=True)
            (HERE / "seeds" / folder / f"{name}.bin").write_bytes(payload)
