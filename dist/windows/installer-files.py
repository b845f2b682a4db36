#!/usr/bin/python3
"""Writes the installer's two file lists from the staged folder that also
becomes the zip, so both carry the same files, and whatever is staged
(the device library when present) is installed and uninstalled alike:

  install-files.nsh    SetOutPath and File for every file, CreateDirectory
                       for every empty folder;
  uninstall-files.nsh  Delete for every file, then RMDir for every folder,
                       deepest first: an uninstall removes exactly what was
                       installed, and a folder only when nothing else is in it.

Usage: installer-files.py STAGE OUTPUT_FOLDER
"""
import os
import sys


def nsis_text(text):
    if '"' in text or "\n" in text:
        raise SystemExit(f"installer-files: cannot name {text!r} in the installer")
    return text.replace("$", "$$")


def installed(relative):
    return "$INSTDIR" + "".join("\\" + nsis_text(part) for part in relative.split("/") if part)


def main():
    stage, output = sys.argv[1], sys.argv[2]
    install, files, folders = [], [], []
    for root, dirs, names in os.walk(stage):
        dirs.sort()
        relative = os.path.relpath(root, stage).replace(os.sep, "/")
        relative = "" if relative == "." else relative
        if relative:
            folders.append(relative)
        target = installed(relative)
        if names:
            install.append(f'SetOutPath "{target}"')
            for name in sorted(names):
                source = os.path.abspath(os.path.join(root, name))
                install.append(f'File "{nsis_text(source)}"')
                files.append(f"{relative}/{name}" if relative else name)
        elif relative and not dirs:
            install.append(f'CreateDirectory "{target}"')
    uninstall = [f'Delete "{installed(f)}"' for f in files]
    uninstall += [f'RMDir "{installed(d)}"' for d in sorted(folders, key=lambda d: (-d.count("/"), d))]
    os.makedirs(output, exist_ok=True)
    for name, lines in (("install-files.nsh", install), ("uninstall-files.nsh", uninstall)):
        with open(os.path.join(output, name), "w", encoding="utf-8") as out:
            out.write("; Written by dist/windows/installer-files.py from the staged folder.\n")
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
