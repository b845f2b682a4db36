#!/usr/bin/python3
"""Merges a factory file's parts with two independent tools and compares a
factory file with the result: srec_cat (-fill over the map's range, -crop)
and Debian's python3-intelhex (merge(..., overlap='error')) must both give
exactly the .bin; the .hex and .s19 must hold the same data by address,
nothing more (gaps stay gaps), and end with the entry address given.

    reference_merge.py --erased FF --range 08000000-08011000 --entry 08000101 \
        --part elf:boot.elf --part bin:app.bin@08004000 --part hex:data.hex \
        --bin factory.bin [--hex factory.hex] [--s19 factory.s19]

--entry none: the record files state no entry (the S-record end line holds
0, the Intel HEX file has no start-address record). Exit status 0 when all
agree, 1 with the differences on stderr. Run with Debian's python3, which
sees python3-intelhex.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

from intelhex import IntelHex


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}): {result.stderr.decode(errors='replace')}")
    return result.stdout.decode(errors="replace")


def hex_number(text):
    return int(text, 16)


class Part:
    """One input: its srec_cat arguments and its bytes as an IntelHex."""

    def __init__(self, spec, work, index):
        kind, _, rest = spec.partition(":")
        path, _, address = rest.partition("@")
        if kind == "elf":
            # binutils reads the ELF: by sections at their load addresses.
            srec = os.path.join(work, f"part{index}.s19")
            ihex = os.path.join(work, f"part{index}.hex")
            run(["arm-none-eabi-objcopy", "-O", "srec", "--srec-forceS3", path, srec])
            run(["arm-none-eabi-objcopy", "-O", "ihex", path, ihex])
            self.srec_cat = [srec, "-motorola"]
            self.ihex = IntelHex(ihex)
        elif kind == "hex":
            self.srec_cat = [path, "-intel"]
            self.ihex = IntelHex(path)
        elif kind == "srec":
            ihex = os.path.join(work, f"part{index}.hex")
            run(["srec_cat", path, "-motorola", "-o", ihex, "-intel"])
            self.srec_cat = [path, "-motorola"]
            self.ihex = IntelHex(ihex)
        elif kind == "bin":
            offset = hex_number(address)
            self.srec_cat = [path, "-binary", "-offset", f"0x{offset:08X}"]
            self.ihex = IntelHex()
            self.ihex.loadbin(path, offset=offset)
        else:
            sys.exit(f"unknown part kind {kind!r}")
        # Only the data is compared; a part's own start address is the
        # factory's to choose.
        self.ihex.start_addr = None


def first_difference(a, b):
    for offset, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return offset
    return min(len(a), len(b))


def data_of(path, work, srec):
    """The data of a record file by address, and its start address."""
    if srec:
        converted = os.path.join(work, "ours-from-s19.hex")
        run(["srec_cat", path, "-motorola", "-o", converted, "-intel"])
        info = run(["srec_info", path, "-motorola"])
        match = re.search(r"Execution Start Address:\s*([0-9A-Fa-f]+)", info)
        start = int(match.group(1), 16) if match else None
        back = IntelHex(converted)
        back.start_addr = None
        return back.todict(), start
    ours = IntelHex(path)
    start = ours.start_addr
    ours.start_addr = None
    return ours.todict(), None if start is None else start.get("EIP")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--erased", type=hex_number, required=True)
    parser.add_argument("--range", required=True, help="START-END of the .bin, END excluded, hexadecimal")
    parser.add_argument("--entry", required=True, help="hexadecimal, or none")
    parser.add_argument("--part", action="append", required=True, help="elf:PATH, hex:PATH, srec:PATH or bin:PATH@ADDRESS")
    parser.add_argument("--bin", required=True)
    parser.add_argument("--hex")
    parser.add_argument("--s19")
    args = parser.parse_args()
    start, end = (hex_number(x) for x in args.range.split("-"))
    failures = []

    with tempfile.TemporaryDirectory(prefix="vandrel-reference-merge-") as work:
        parts = [Part(spec, work, i) for i, spec in enumerate(args.part)]

        srec_bin = os.path.join(work, "srec_cat.bin")
        command = ["srec_cat", "("]
        for part in parts:
            command += part.srec_cat
        # srec_cat asserts on a range that ends at 2^32: there it fills up to
        # 0xFFFFFFFF (a last byte of data still lands) and needs no crop.
        if end < 1 << 32:
            command += [")", "-fill", f"0x{args.erased:02X}", f"0x{start:08X}", f"0x{end:08X}",
                        "-crop", f"0x{start:08X}", f"0x{end:08X}"]
        else:
            command += [")", "-fill", f"0x{args.erased:02X}", f"0x{start:08X}", "0xFFFFFFFF"]
        command += ["-offset", f"-0x{start:08X}", "-o", srec_bin, "-binary"]
        run(command)

        merged = IntelHex()
        for part in parts:
            merged.merge(part.ihex, overlap="error")
        if merged.minaddr() < start or merged.maxaddr() >= end:
            failures.append(f"the parts hold data from 0x{merged.minaddr():08X} to 0x{merged.maxaddr():08X}, "
                            f"outside the range")
        merged.padding = args.erased
        intelhex_bin = os.path.join(work, "intelhex.bin")
        merged.tobinfile(intelhex_bin, start=start, end=end - 1)

        ours = open(args.bin, "rb").read()
        for name, path in (("srec_cat", srec_bin), ("python3-intelhex", intelhex_bin)):
            reference = open(path, "rb").read()
            if ours != reference:
                failures.append(f"{args.bin} differs from {name}'s merge: {len(ours)} against {len(reference)} "
                                f"bytes, first difference at offset 0x{first_difference(ours, reference):X}")

        entry = None if args.entry == "none" else hex_number(args.entry)
        expected = merged.todict()
        for path, srec in ((args.hex, False), (args.s19, True)):
            if not path:
                continue
            data, stated = data_of(path, work, srec)
            if data != expected:
                extra = sorted(set(data) - set(expected))
                missing = sorted(set(expected) - set(data))
                changed = sorted(a for a in set(data) & set(expected) if data[a] != expected[a])
                first = lambda addresses: f"0x{addresses[0]:08X}" if addresses else "none"
                failures.append(f"{path}: its data differs from the merge: {len(extra)} addresses more "
                                f"(first {first(extra)}), {len(missing)} fewer (first {first(missing)}), "
                                f"{len(changed)} with other bytes (first {first(changed)})")
            # An S-record file always ends with one; 0 when no entry is stated.
            wanted = (entry if entry is not None else 0) if srec else entry
            if stated != wanted:
                shown = lambda address: "none" if address is None else f"0x{address:08X}"
                failures.append(f"{path}: start address {shown(stated)}, expected {shown(wanted)}")

    for failure in failures:
        print(f"reference_merge: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
