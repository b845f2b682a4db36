#!/usr/bin/env python3
"""The reference covers what the programs offer, and every man page is listed.

- Each command that `vandrel-cli --help` lists has its page
  docs/man/vandrel-cli-COMMAND.1, named in vandrel-cli(1), and every option
  of `vandrel-cli COMMAND --help` is in that page; the program's own options
  are in vandrel-cli(1).
- Every option of the window's `vandrel --help` is in its page, when the
  build made one.
- Every man page (those written in docs/man, and those the build makes) is
  listed as NAME(SECTION) where the README says they are: the README's own
  list and the package table of docs/packages.md. Every written page is
  compressed for installation, and every docs/man/ file the README links to
  exists.
- The README starts with the set-up commands that CI runs, and stays a
  README (the reference lives in the man pages and docs/).

Usage: docs_reference_test.py SOURCE_DIR BUILD_DIR VANDREL_CLI [VANDREL]
"""
import gzip
import re
import subprocess
import sys
from pathlib import Path

README_MOST_LINES = 250
PACKAGE_TABLE = "docs/packages.md"
# Qt's option table: two spaces, then "-h, --help" or "--json".
OPTION_LINE = re.compile(r"^  (?:(-[A-Za-z]), )?(--[a-z0-9-]+)")
COMMAND_LINE = re.compile(r"^  ([a-z][a-z-]*)  ")

failures = []


def fail(message):
    failures.append(message)


def help_text(*command):
    result = subprocess.run(command, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        fail(f"{' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def options_of(help_lines):
    options = set()
    for line in help_lines:
        match = OPTION_LINE.match(line)
        if match:
            options.update(option for option in match.groups() if option)
    return options


def man_source(text):
    """An option as groff source writes it: every hyphen escaped."""
    return text.replace("-", "\\-")


def check_options(help_lines, page_name, page_text, what):
    options = options_of(help_lines)
    if not options:
        fail(f"{what} lists no option")
    for option in sorted(options):
        if man_source(option) not in page_text:
            fail(f"{page_name} lacks {option} (from {what})")


def check_command_line(source, cli):
    overview = help_text(cli, "--help").splitlines()
    # The overview goes on with each command's own help, from its "Usage:" line.
    first_command = next((i for i, line in enumerate(overview)
                          if i > 0 and line.startswith("Usage: ")), len(overview))
    commands = []
    in_commands = False
    for line in overview[:first_command]:
        if line == "Commands:":
            in_commands = True
        elif not line.strip():
            in_commands = False
        elif in_commands and COMMAND_LINE.match(line):
            commands.append(COMMAND_LINE.match(line).group(1))
    if not commands:
        fail(f"no commands found in {cli} --help")

    main_page = source / "docs/man/vandrel-cli.1"
    main_text = main_page.read_text(encoding="utf-8") if main_page.exists() else ""
    if not main_text:
        fail("no page docs/man/vandrel-cli.1")
    check_options(overview[:first_command], "vandrel-cli.1", main_text, "vandrel-cli --help")
    for command in commands:
        page = source / f"docs/man/vandrel-cli-{command}.1"
        if not page.exists():
            fail(f"no page docs/man/{page.name} for the command {command}")
            continue
        if f".BR vandrel-cli-{command} (1)" not in main_text:
            fail(f"vandrel-cli.1 does not name vandrel-cli-{command}(1)")
        check_options(help_text(cli, command, "--help").splitlines(), page.name,
                      page.read_text(encoding="utf-8"), f"vandrel-cli {command} --help")
    return len(commands)


def check_window(build, window):
    page = build / "man/vandrel.1.gz"
    if not window or not page.exists():
        return False
    text = gzip.decompress(page.read_bytes()).decode("utf-8")
    check_options(help_text(window, "--help").splitlines(), "vandrel.1", text, "vandrel --help")
    return True


def check_listings(source, build):
    written = sorted(path.name for path in (source / "docs/man").iterdir() if re.search(r"\.[1-9]$", path.name))
    made = sorted(path.name[:-3] for path in (build / "man").glob("*.[1-9].gz")) if (build / "man").is_dir() else []
    for name in written:
        if name not in made:
            fail(f"docs/man/{name} is not compressed for installation ({build / 'man'} has no {name}.gz)")
    pages = sorted(set(written) | set(made))
    listings = {name: (source / name).read_text(encoding="utf-8") for name in ("README.md", PACKAGE_TABLE)}
    for page in pages:
        title, section = page.rsplit(".", 1)
        for listing, text in listings.items():
            if f"{title}({section})" not in text:
                fail(f"{listing} does not list the man page {title}({section})")
    for linked in sorted(set(re.findall(r"\(docs/man/([^)#]+)\)", listings["README.md"]))):
        if linked not in written:
            fail(f"README.md links to docs/man/{linked}, which does not exist")
    return pages


def check_readme_start(source):
    lines = (source / "README.md").read_text(encoding="utf-8").splitlines()
    blocks, block = [], None
    for line in lines:
        if line.startswith("```"):
            if block is None:
                block = []
            else:
                blocks.append(block)
                block = None
        elif block is not None:
            block.append(line)
        if len(blocks) == 2:
            break
    expected = [["bash scripts/run.sh", "bash scripts/test.sh"], ["bash scripts/test-windows.sh"]]
    for block, commands in zip(blocks + [[], []], expected):
        found = [line.split("#")[0].strip() for line in block]
        if found != commands:
            fail(f"README.md does not start with {commands} (found {found})")
    if len(lines) > README_MOST_LINES:
        fail(f"README.md has {len(lines)} lines, over {README_MOST_LINES}: "
             "the reference goes into the man pages and docs/")


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    source, build, cli = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    window = sys.argv[4] if len(sys.argv) == 5 else None
    commands = check_command_line(source, cli)
    window_checked = check_window(build, window)
    pages = check_listings(source, build)
    check_readme_start(source)
    for message in failures:
        print(f"docs_reference_test: {message}", file=sys.stderr)
    if failures:
        print(f"docs_reference_test: {len(failures)} failures", file=sys.stderr)
        return 1
    print(f"docs_reference_test: {commands} commands' options, "
          f"{'the window' if window_checked else 'no window page'}, {len(pages)} pages listed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
