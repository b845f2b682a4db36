#!/usr/bin/python3
"""Makes the relinking kit of the Windows programs, which the LGPL asks for
with a statically linked Qt: Vandrel's own object files and static libraries
(and the static libcrypto it links), with relink.sh, which runs the very link
commands of the build again against the static Qt it is given.

The link commands are Ninja's own (`ninja -t commands`): every input that
lies in the build folder is copied into the kit, every path into the Qt
prefix becomes "$QT", and any other path outside the MinGW tool chain stops
the kit, so nothing the programs need is left out unseen.

Usage: windows-relink-kit.py BUILD QT OPENSSL KIT
"""
import os
import shlex
import shutil
import subprocess
import sys

PROGRAMS = {"vandrel.exe": "app/vandrel.exe", "vandrel-cli.exe": "cli/vandrel-cli.exe"}
KIT_README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dist", "windows", "relink-README.txt")
TOOLCHAIN_ROOTS = ("/usr/x86_64-w64-mingw32/", "/usr/lib/gcc/x86_64-w64-mingw32/")


def fail(message):
    raise SystemExit(f"windows-relink-kit: {message}")


def link_command(build, target):
    commands = subprocess.run(["ninja", "-C", build, "-t", "commands", target],
                              check=True, capture_output=True, text=True).stdout.splitlines()
    line = commands[-1]
    # Ninja wraps a link as ": && LINK && :".
    if line.startswith(": && "):
        line = line[len(": && "):]
    if line.endswith(" && :"):
        line = line[:-len(" && :")]
    return shlex.split(line)


class Kit:
    def __init__(self, build, qt, openssl, kit):
        self.build, self.qt, self.openssl, self.kit = build, qt, openssl, kit

    def inside(self, path, root):
        return os.path.commonpath([path, root]) == root

    def take(self, path, into):
        """Copies a build input into the kit; returns its path in the kit's build folder."""
        destination = os.path.join(self.kit, into)
        os.makedirs(os.path.dirname(destination), exist_ok=True)
        shutil.copy2(path, destination)
        return into

    def argument(self, argument, output):
        """One argument of the link, as relink.sh writes it."""
        if argument.startswith("-Wl,--out-implib,"):
            return None
        if argument == output:
            return '"$out"/' + os.path.basename(output)
        for prefix in ("-L", ""):
            if not argument.startswith(prefix):
                continue
            path = argument[len(prefix):]
            full = os.path.normpath(os.path.join(self.build, path))
            if self.inside(full, self.qt):
                return prefix + '"$QT"' + shlex.quote(full[len(self.qt):])
            if self.inside(full, self.openssl) and os.path.isfile(full):
                return prefix + self.take(full, os.path.join("openssl", os.path.relpath(full, self.openssl)))
            if self.inside(full, self.build) and os.path.isfile(full):
                return prefix + self.take(full, os.path.relpath(full, self.build))
            if os.path.isabs(path) and not path.startswith(TOOLCHAIN_ROOTS) and prefix == "" and \
                    not argument.startswith("/usr/bin/"):
                fail(f"the link names {argument}, outside the build, Qt, OpenSSL and the tool chain")
        return shlex.quote(argument)

    def relink_lines(self, name, target):
        arguments = link_command(self.build, target)
        if not os.path.basename(arguments[0]).startswith("x86_64-w64-mingw32-g++"):
            fail(f"{target} is linked by {arguments[0]}, not by MinGW-w64's g++")
        output = arguments[arguments.index("-o") + 1]
        words = ['"$CXX"']
        for argument in arguments[1:]:
            word = self.argument(argument, output)
            if word is not None:
                words.append(word)
        return [f'echo "relink: {name}"', " \\\n    ".join(words)]

    def write(self):
        shutil.rmtree(self.kit, ignore_errors=True)
        os.makedirs(self.kit)
        lines = [
            "#!/usr/bin/env bash",
            "# Links vandrel.exe and vandrel-cli.exe again from the object files and",
            "# libraries of this kit against the static Qt 5.15 for Windows at QT_PREFIX,",
            "# with the link commands of Vandrel's own build. See README.txt.",
            "# Usage: relink.sh QT_PREFIX [OUTPUT_FOLDER]   (CXX=... names the compiler)",
            "set -euo pipefail",
            'kit=$(cd "$(dirname "$0")" && pwd)',
            '[ $# -ge 1 ] && [ -d "$1" ] || { echo "usage: relink.sh QT_PREFIX [OUTPUT_FOLDER]" >&2; exit 2; }',
            'QT=$(cd "$1" && pwd)',
            'out=${2:-$kit/out}',
            'mkdir -p "$out"',
            'out=$(cd "$out" && pwd)',
            "CXX=${CXX:-x86_64-w64-mingw32-g++-posix}",
            'cd "$kit"',
        ]
        for name, target in PROGRAMS.items():
            lines += self.relink_lines(name, target)
        lines.append('echo "relink: $out/vandrel.exe and $out/vandrel-cli.exe"')
        script = os.path.join(self.kit, "relink.sh")
        with open(script, "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")
        os.chmod(script, 0o755)
        shutil.copy(KIT_README, os.path.join(self.kit, "README.txt"))


def main():
    if len(sys.argv) != 5:
        fail("usage: windows-relink-kit.py BUILD QT OPENSSL KIT")
    build, qt, openssl, kit = (os.path.realpath(p) for p in sys.argv[1:])
    Kit(build, qt, openssl, kit).write()


if __name__ == "__main__":
    main()
