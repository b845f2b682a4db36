#!/usr/bin/python3
"""Reads back the version information and the icon of Windows executables,
independently of the resource compiler that wrote them: icoutils' wrestool
lists and extracts the resources, and this parses VS_VERSIONINFO as the
Windows SDK documents it. Fails unless each executable has an icon group and
a version resource whose fixed and string versions are VERSION and whose
string table names the product, a description, the company and the
copyright.

Usage: version-resource.py VERSION EXE...
"""
import re
import struct
import subprocess
import sys

FIXED_SIGNATURE = 0xFEEF04BD
REQUIRED_STRINGS = ("ProductName", "FileDescription", "CompanyName", "LegalCopyright",
                    "FileVersion", "ProductVersion", "OriginalFilename")


def align4(offset):
    return (offset + 3) & ~3


def parse_block(data, offset):
    """One VS_VERSIONINFO-style block: (key, value bytes or text, children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    position = align4(key_end + 2)
    # wValueLength counts words for text values, bytes for binary ones.
    size = value_length * 2 if value_type == 1 else value_length
    raw = data[position:position + size]
    value = raw.decode("utf-16-le").rstrip("\0") if value_type == 1 else raw
    position = align4(position + size)
    children = []
    while position < end:
        child, child_end = parse_block(data, position)
        children.append(child)
        position = align4(child_end)
    return (key, value, children), end


def read_version(exe):
    raw = subprocess.run(["wrestool", "--extract", "--raw", "--type=16", exe],
                         check=True, capture_output=True).stdout
    if not raw:
        raise SystemExit(f"version-resource: {exe} has no version resource")
    (key, fixed, children), _ = parse_block(raw, 0)
    if key != "VS_VERSION_INFO" or len(fixed) != 52:
        raise SystemExit(f"version-resource: {exe}: the version resource starts with {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != FIXED_SIGNATURE:
        raise SystemExit(f"version-resource: {exe}: no VS_FIXEDFILEINFO signature")
    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, entries in tables:
                strings.update({name: text for name, text, _ in entries})
    return dotted(file_ms, file_ls), dotted(product_ms, product_ls), strings


def has_icon_group(exe):
    listing = subprocess.run(["wrestool", "--list", exe], check=True, capture_output=True, text=True).stdout
    return re.search(r"\[type=group_icon ", listing) is not None


def main():
    version, exes = sys.argv[1], sys.argv[2:]
    fixed_expected = version + ".0"
    failures = []
    for exe in exes:
        file_version, product_version, strings = read_version(exe)
        name = exe.rsplit("/", 1)[-1]
        print(f"    {name}: FILEVERSION {file_version}, PRODUCTVERSION {product_version}, "
              + ", ".join(f"{k}={strings.get(k, '')!r}" for k in REQUIRED_STRINGS))
        if file_version != fixed_expected or product_version != fixed_expected:
            failures.append(f"{name}: fixed versions {file_version}/{product_version}, not {fixed_expected}")
        for field in ("FileVersion", "ProductVersion"):
            if strings.get(field) != version:
                failures.append(f"{name}: {field} is {strings.get(field)!r}, not {version!r}")
        missing = [k for k in REQUIRED_STRINGS if not strings.get(k)]
        if missing:
            failures.append(f"{name}: no {', '.join(missing)}")
        if strings.get("OriginalFilename", "").lower() != name.lower():
            failures.append(f"{name}: OriginalFilename is {strings.get('OriginalFilename')!r}")
        if not has_icon_group(exe):
            failures.append(f"{name}: no icon")
    for failure in failures:
        print(f"version-resource: {failure}", file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
