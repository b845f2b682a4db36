#!/usr/bin/python3
"""Every --json document of vandrel-cli, and the release manifest, against
the schemas shipped in docs/schemas.

Runs each command that writes JSON on a copy of the example project, once
as it succeeds and once as it fails, and checks each document against the
schema it names (validate_json.py); a failure's document names the command,
and its exitStatus and message are the run's status and stderr's line. A
manifest of the first version still validates against its schema. Every key
the schemas know is a word of the vocabulary table (base/jsonvocabulary.cpp)
and of docs/json.md, and every word of the table is used.

Usage: json_schema_test.py VANDREL_CLI SOURCE_DIR
"""
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import validate_json  # noqa: E402

TIME = ["--time", "2026-12-09 14:30:00"]


def fail(message):
    print(f"json_schema_test: {message}", file=sys.stderr)
    sys.exit(1)


def run(cli, folder, arguments):
    return subprocess.run([cli] + arguments, cwd=folder, capture_output=True, timeout=120)


def check(schemas, name, document):
    faults = validate_json.validate(document, schemas)
    if faults:
        fail(f"{name}: " + "; ".join(faults[:5]))


def check_runs(cli, folder, schemas):
    good = [
        ["convert", "--profile", "0", "--json"] + TIME,
        ["convert", "--source", "firmware/main_board.bin", "--image", "out/a.bin", "--s19", "out/a.s19",
         "--hex", "out/a.hex", "--address", "08000000", "--image-version", "7", "--byte-order", "big", "--json"] + TIME,
        ["profiles", "--json"],
        ["inspect", "out/a.bin", "--s19", "out/a.s19", "--hex", "out/a.hex", "--source",
         "firmware/main_board.bin", "--json"],
        ["release", "--manifest", "out/release.json", "--hex"] + TIME,
        ["verify", "out/release.json", "--require-sources", "--json"],
        # Verdicts that fail are still the command's own document.
        ["inspect", "firmware/main_board.bin", "--json"],
    ]
    for arguments in good:
        result = run(cli, folder, arguments)
        name = " ".join(arguments[:2])
        if arguments[0] == "release":
            if result.returncode != 0:
                fail(f"{name}: {result.stderr.decode(errors='replace')}")
            check(schemas, "the release manifest", json.loads((folder / "out/release.json").read_text("utf-8")))
            continue
        if result.returncode not in (0, 1) or (result.returncode == 1 and arguments[:2] != ["inspect", "firmware/main_board.bin"]):
            fail(f"{name}: exit status {result.returncode}: {result.stderr.decode(errors='replace')}")
        document = json.loads(result.stdout)
        check(schemas, name, document)
        if "error" in document:
            fail(f"{name}: an error document for a run that gave its verdicts")

    # One failure per command, a usage error among them.
    failing = [
        (["convert", "--source", "none.bin", "--image", "out/x.bin", "--s19", "out/x.s19", "--address", "0",
          "--image-version", "1", "--json"], 1, "sourceNotFound"),
        (["convert", "--profile", "0", "--image-version", "70000", "--json"], 2, "versionInvalid"),
        (["convert", "--json", "--frob"], 2, "usage"),
        (["inspect", "none.bin", "--json"], 1, "fileUnreadable"),
        (["profiles", "--settings", "none.ini", "--json"], 1, "fileMissing"),
        (["verify", "out/release.json", "--json", "--public-key", "none.pub"], 1, "keyInvalid"),
        (["verify", "--json"], 2, "usage"),
    ]
    for arguments, status, kind in failing:
        result = run(cli, folder, arguments)
        name = " ".join(arguments)
        if result.returncode != status:
            fail(f"{name}: exit status {result.returncode}, not {status}")
        document = json.loads(result.stdout)
        check(schemas, name, document)
        error = document["error"]
        line = result.stderr.decode().splitlines()[0]
        if document["command"] != arguments[0] or error["exitStatus"] != status or error["kind"] != kind:
            fail(f"{name}: {document}")
        if line != "vandrel-cli: " + error["message"]:
            fail(f"{name}: stderr says {line!r}, the document {error['message']!r}")
    # Without --json, stdout stays empty.
    result = run(cli, folder, ["inspect", "none.bin"])
    if result.stdout:
        fail(f"inspect without --json printed {result.stdout!r}")


MAPPED_SETTINGS = """[Sys]
Devs=1
Addr=08004000
Ver=7

[Dev0]
Name=Main
PBin=app.bin
NBin=out/app.bin
NS19=out/app.s19
Regions=3
Boot=boot
Factory=out/factory.bin

[Dev0Region0]
Name=boot
Start=08000000
Size=16K
File=boot.bin

[Dev0Region1]
Name=app
Start=08004000
Size=32K
Content=image

[Dev0Region2]
Name=spare
Start=0800C000
Size=16K
"""


def check_factory_runs(cli, folder, schemas):
    """The documents of a project with a memory map: the factory layout, the
    map's inspection (as written, and cut short), its release and verify."""
    (folder / "out").mkdir(parents=True)
    (folder / "VandrelSet.ini").write_text(MAPPED_SETTINGS, "utf-8")
    (folder / "boot.bin").write_bytes(bytes(range(256)) * 8)
    (folder / "app.bin").write_bytes(bytes(range(255, -1, -1)) * 16)
    runs = [
        (["factory", "--json"] + TIME, 0),
        (["inspect", "out/factory.bin", "--map", "0", "--json"], 0),
        (["release", "--manifest", "out/release.json"] + TIME, 0),
        (["verify", "out/release.json", "--require-sources", "--json"], 0),
    ]
    for arguments, status in runs:
        result = run(cli, folder, arguments)
        name = " ".join(arguments[:2])
        if result.returncode != status:
            fail(f"{name}: exit status {result.returncode}: {result.stderr.decode(errors='replace')}")
        if arguments[0] == "release":
            check(schemas, "a manifest with factory files",
                  json.loads((folder / "out/release.json").read_text("utf-8")))
        else:
            check(schemas, name, json.loads(result.stdout))
    cut = folder / "out/factory.bin"
    cut.write_bytes(cut.read_bytes()[:-1])
    result = run(cli, folder, ["inspect", "out/factory.bin", "--map", "0", "--json"])
    if result.returncode != 1:
        fail(f"inspect --map of a cut factory file: exit status {result.returncode}")
    check(schemas, "inspect --map of a cut factory file", json.loads(result.stdout))


def schema_keys(value):
    if isinstance(value, dict):
        for key, item in value.items():
            if key == "properties":
                yield from item.keys()
            yield from schema_keys(item)
    elif isinstance(value, list):
        for item in value:
            yield from schema_keys(item)


def check_vocabulary(source, schemas):
    table = re.findall(r'^\s*\{"([^"]+)", "', (source / "base/jsonvocabulary.cpp").read_text("utf-8"), re.M)
    current = {id_: schema for id_, schema in schemas.items() if not id_.endswith("release-1.schema.json")}
    used = set()
    for schema in current.values():
        used.update(schema_keys(schema))
    if used - set(table):
        fail(f"keys of the schemas not in the vocabulary table: {sorted(used - set(table))}")
    if set(table) - used:
        fail(f"words of the vocabulary table no schema uses: {sorted(set(table) - used)}")
    guide = (source / "docs/json.md").read_text("utf-8")
    missing = [key for key in table if f"| `{key}` |" not in guide]
    if missing:
        fail(f"docs/json.md's table lacks {missing}")


def main():
    cli, source = sys.argv[1], pathlib.Path(sys.argv[2])
    schemas = validate_json.load_schemas(source / "docs/schemas")
    first = source / "tests/release/data/manifest-v1/release.json"
    check(schemas, first.name, json.loads(first.read_text("utf-8")))
    with tempfile.TemporaryDirectory() as work:
        folder = pathlib.Path(work) / "project"
        shutil.copytree(source / "examples", folder)
        check_runs(cli, folder, schemas)
        check_factory_runs(cli, pathlib.Path(work) / "mapped", schemas)
    check_vocabulary(source, schemas)
    print("json_schema_test: passed")


if __name__ == "__main__":
    main()
