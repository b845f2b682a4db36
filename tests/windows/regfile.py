#!/usr/bin/python3
"""Reads registry exports (`wine reg export`, REGEDIT5 text in UTF-16) for the
installer test:

  regfile.py get FILE KEY NAME        prints TYPE and the value (strings as
                                      text, a DWORD in decimal); exit status 1
                                      when the key or value is missing
  regfile.py keys FILE PREFIX         prints every key at or below PREFIX
  regfile.py diff BEFORE AFTER [REGEX...]
                                      prints each key and value added, removed
                                      or changed, except those whose
                                      "KEY\\NAME" matches one of the regular
                                      expressions (the allow-list); exit
                                      status 1 when anything is left

Names are compared case-insensitively, as Windows does; NAME "@" or "" is a
key's default value.
"""
import re
import sys

TYPES = {"hex(0)": "REG_NONE", "hex(2)": "REG_EXPAND_SZ", "hex(7)": "REG_MULTI_SZ", "hex(b)": "REG_QWORD",
         "hex": "REG_BINARY"}


def logical_lines(text):
    """The export's lines with the backslash continuations of hex data joined."""
    pending = ""
    for line in text.splitlines():
        if pending:
            line = pending + line.lstrip()
            pending = ""
        if line.endswith("\\") and re.search(r"=(hex(\([0-9a-f]+\))?:)", line):
            pending = line[:-1]
            continue
        yield line


def parse_string(text, position):
    """A quoted string with \\\\ and \\" escapes at text[position] == '"'; returns (string, end)."""
    out = []
    position += 1
    while text[position] != '"':
        if text[position] == "\\":
            position += 1
        out.append(text[position])
        position += 1
    return "".join(out), position + 1


def parse_data(data):
    if data.startswith('"'):
        return "REG_SZ", parse_string(data, 0)[0]
    if data.startswith("dword:"):
        return "REG_DWORD", str(int(data[6:], 16))
    kind, _, hex_bytes = data.partition(":")
    raw = bytes(int(b, 16) for b in hex_bytes.split(",") if b)
    type_name = TYPES.get(kind, kind)
    if type_name in ("REG_EXPAND_SZ", "REG_MULTI_SZ"):
        return type_name, raw.decode("utf-16-le").rstrip("\0")
    return type_name, raw.hex()


def load(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-16")
    keys, current = {}, None
    for line in logical_lines(text):
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
        elif current is not None and (line.startswith('"') or line.startswith("@=")):
            if line.startswith("@="):
                name, position = "@", 1
            else:
                name, position = parse_string(line, 0)
            current[name.lower()] = parse_data(line[position + 1:])
    return {key.lower(): (key, values) for key, values in keys.items()}


def get(path, key, name):
    keys = load(path)
    entry = keys.get(key.lower())
    name = (name or "@").lower()
    if entry is None or name not in entry[1]:
        return 1
    type_name, value = entry[1][name]
    print(type_name)
    print(value)
    return 0


def list_keys(path, prefix):
    prefix = prefix.lower()
    for lowered, (key, _) in sorted(load(path).items()):
        if lowered == prefix or lowered.startswith(prefix + "\\"):
            print(key)
    return 0


def diff(before_path, after_path, allowed):
    before, after = load(before_path), load(after_path)
    patterns = [re.compile(a, re.IGNORECASE) for a in allowed]
    changes = []
    for lowered in sorted(set(before) | set(after)):
        old_values = before.get(lowered, (None, {}))[1]
        new_values = after.get(lowered, (None, {}))[1]
        key = (after.get(lowered) or before.get(lowered))[0]
        if (lowered in before) != (lowered in after):
            changes.append(("added key" if lowered in after else "removed key", key, ""))
        for name in sorted(set(old_values) | set(new_values)):
            if old_values.get(name) != new_values.get(name):
                what = "added" if name not in old_values else "removed" if name not in new_values else "changed"
                changes.append((what, key + "\\" + name, f"{old_values.get(name)} -> {new_values.get(name)}"))
    left = [c for c in changes if not any(p.search(c[1]) for p in patterns)]
    for what, where, detail in left:
        print(f"{what}: {where} {detail}".rstrip())
    return 1 if left else 0


def main():
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "get":
        return get(*arguments)
    if command == "keys":
        return list_keys(*arguments)
    if command == "diff":
        return diff(arguments[0], arguments[1], arguments[2:])
    raise SystemExit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
