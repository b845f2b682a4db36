#!/usr/bin/env python3
"""The factory step side by side with srec_cat: a 1 MiB bootloader (Intel
HEX) and a 16 MiB application merged into one factory file by a memory map.

vandrel-cli factory stamps the application (its raw source) and writes the
stamped image and its S-records, then the factory .bin, .s19 and .hex, all
in one run; srec_cat merges the same bootloader file with that stamped
image into the same three files (one run per format, as it writes one
output a run). Both ways' files are checked to hold the same bytes once.
Target: vandrel-cli at most 0.5 times srec_cat's time.

Then memory: the same factory step with the application 1 GiB above the
bootloader (the gap filled with the erased value in the .bin) against none;
the peak resident memory must not grow with the gap.

    bench/factory-bench.py [--cli build/cli/vandrel-cli] [--repetitions 5]
"""

import argparse
import filecmp
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

from benchtiming import interleaved, run_measured

MIB = 1024 * 1024
GIB = 1024 * MIB
BOOT_START = 0x08000000
BOOT_SIZE = 1 * MIB
APP_SIZE = 16 * MIB
TARGET_RATIO = 0.5
# Peak memory with the gap at most this much above the one without: the
# gap itself would be 1024 MiB.
GAP_MEMORY_SLACK = 1.1
TIME = "2026-12-09 12:00:00"
# The stamped image: a 32-byte header, the payload, a 4-byte CRC trailer;
# the application's region holds exactly that.
SLOT_SIZE = APP_SIZE + 32 + 4


def settings(app_start, boot_hex, app_source):
    slot = SLOT_SIZE
    return (f"[Sys]\nDevs=1\nAddr={app_start:08X}\nVer=1\n"
            f"[Dev0]\nName=bench\nPBin={app_source}\nNBin=app.bin\nNS19=app.s19\n"
            f"Regions=2\nBoot=boot\nFactory=factory.bin\n"
            f"[Dev0Region0]\nName=boot\nStart={BOOT_START:08X}\nSize={BOOT_SIZE}\nFile={boot_hex}\n"
            f"[Dev0Region1]\nName=app\nStart={app_start:08X}\nSize={slot}\nContent=image\n")


def make_inputs(work):
    """The bootloader as Intel HEX (with its start address), the application
    as a raw binary, and a settings file per layout."""
    rng = random.Random(2026)
    with open(os.path.join(work, "boot.bin"), "wb") as f:
        f.write(rng.randbytes(BOOT_SIZE))
    with open(os.path.join(work, "app_source.bin"), "wb") as f:
        f.write(rng.randbytes(APP_SIZE))
    subprocess.run(["srec_cat", "boot.bin", "-binary", "-offset", f"0x{BOOT_START:08X}",
                    "-execution-start-address", f"0x{BOOT_START + 0x101:08X}", "-o", "boot.hex", "-intel",
                    "-obs=16"], cwd=work, check=True)
    for name, app_start in (("adjacent", BOOT_START + BOOT_SIZE), ("gap", BOOT_START + BOOT_SIZE + GIB)):
        folder = os.path.join(work, name)
        os.mkdir(folder)
        with open(os.path.join(folder, "VandrelSet.ini"), "w") as f:
            f.write(settings(app_start, "../boot.hex", "../app_source.bin"))


def factory_command(cli, extra=()):
    return [cli, "factory", "--profile", "0", "--formats", "bin,s19,hex", "--time", TIME] + list(extra)


def srec_cat_commands(app_start):
    """The same merge by srec_cat, one run per output format."""
    end = app_start + SLOT_SIZE
    inputs = ["(", "../boot.hex", "-intel", "app.bin", "-binary", "-offset", f"0x{app_start:08X}", ")"]
    flat = ["-fill", "0xFF", f"0x{BOOT_START:08X}", f"0x{end:08X}", "-offset", f"-0x{BOOT_START:08X}"]
    return [
        ["srec_cat"] + inputs + flat + ["-o", "srec_cat.bin", "-binary"],
        ["srec_cat"] + inputs + ["-o", "srec_cat.s19", "-motorola"],
        ["srec_cat"] + inputs + ["-o", "srec_cat.hex", "-intel"],
    ]


def run_steps(steps, cwd):
    results = [run_measured(step, cwd) for step in steps]
    return sum(r[0] for r in results), sum(r[1] for r in results), max(r[2] for r in results)


def same_data(folder, ours, theirs, input_format):
    """Whether two record files hold the same data by address (srec_cmp)."""
    return subprocess.run(["srec_cmp", ours, input_format, theirs, input_format], cwd=folder,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", default=os.path.join(root, "build", "cli", "vandrel-cli"),
                        help="the vandrel-cli executable (default: %(default)s)")
    parser.add_argument("--repetitions", type=int, default=5, help="runs of each way (default: 5)")
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    if not os.access(cli, os.X_OK):
        sys.exit(f"no vandrel-cli at {cli}; build it or give --cli")
    for tool in ("srec_cat", "srec_cmp"):
        if not shutil.which(tool):
            sys.exit(f"{tool} not found (Debian package srecord)")

    with tempfile.TemporaryDirectory(prefix="vandrel-factory-bench-") as work:
        make_inputs(work)
        adjacent = os.path.join(work, "adjacent")
        app_start = BOOT_START + BOOT_SIZE
        # srec_cat merges the stamped image that vandrel-cli wrote.
        run_measured(factory_command(cli), adjacent)
        results = interleaved({
            "vandrel-cli": lambda: run_measured(factory_command(cli), adjacent),
            "srec_cat": lambda: run_steps(srec_cat_commands(app_start), adjacent),
        }, args.repetitions)
        if not filecmp.cmp(os.path.join(adjacent, "factory.bin"), os.path.join(adjacent, "srec_cat.bin"),
                           shallow=False):
            sys.exit("factory.bin differs from srec_cat's .bin")
        for ours, theirs, input_format in (("factory.s19", "srec_cat.s19", "-motorola"),
                                           ("factory.hex", "srec_cat.hex", "-intel")):
            if not same_data(adjacent, ours, theirs, input_format):
                sys.exit(f"{ours} holds other data than {theirs}")
        times = {way: statistics.median(r[0] for r in runs) for way, runs in results.items()}
        peaks = {way: max(r[2] for r in runs) for way, runs in results.items()}
        ratio = times["vandrel-cli"] / times["srec_cat"]
        print(f"1 MiB bootloader + 16 MiB application, median of {args.repetitions} interleaved runs each")
        print(f"  vandrel-cli factory (stamp; image, .s19; factory .bin, .s19, .hex): "
              f"{times['vandrel-cli'] * 1000:.0f} ms, peak {peaks['vandrel-cli'] / 1024:.1f} MB")
        print(f"  srec_cat (factory .bin, .s19, .hex):                              "
              f"{times['srec_cat'] * 1000:.0f} ms, peak {peaks['srec_cat'] / 1024:.1f} MB")
        print(f"  ratio {ratio:.2f}")

        gap = os.path.join(work, "gap")
        limit = ["--max-size", "0x" + format(2 * GIB, "X")]
        gap_peak = max(run_measured(factory_command(cli, limit), gap)[2] for _ in range(2))
        size = os.path.getsize(os.path.join(gap, "factory.bin"))
        adjacent_peak = peaks["vandrel-cli"]
        print(f"memory: peak {adjacent_peak / 1024:.1f} MB without a gap, {gap_peak / 1024:.1f} MB with 1 GiB "
              f"between the regions (a .bin of {size / MIB:.0f} MiB)")

    print(f"target: factory step at most {TARGET_RATIO}x srec_cat: {'met' if ratio <= TARGET_RATIO else 'MISSED'} "
          f"({ratio:.2f}x)")
    print(f"target: memory does not grow with the gap: "
          f"{'met' if gap_peak <= adjacent_peak * GAP_MEMORY_SLACK else 'MISSED'} "
          f"({gap_peak / adjacent_peak:.2f}x)")


if __name__ == "__main__":
    main()
