#!/usr/bin/python3
"""Checks JSON documents of vandrel-cli against the shipped schemas.

validate_json.py SCHEMA_DIR [FILE...]: each FILE (stdin when none) is one
document; its schema is the one its "$schema" names (a manifest of the first
version: its "format"). Every schema is itself checked as draft 2020-12.
Besides the schema, no key may be an old spelling, and every key is camelCase.
Exit status 0 when every document holds, 1 with the first fault on stderr.
"""
import json
import pathlib
import re
import sys

import jsonschema

# The spellings the documents used before they shared one vocabulary.
OLD_KEYS = {"fileSize", "startAddress", "startRecord", "softwareVersion", "calendar", "status"}
FIRST_MANIFEST = "vandrel-release/1"


def load_schemas(folder):
    schemas = {}
    for path in sorted(pathlib.Path(folder).glob("*.schema.json")):
        schema = json.loads(path.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        expected = "https://example.org/vandrel/schemas/" + path.name
        if schema.get("$id") != expected:
            raise SystemExit(f"{path.name}: $id is {schema.get('$id')!r}, not {expected!r}")
        schemas[schema["$id"]] = schema
    return schemas


def walk_keys(value, where="", first_version=False):
    if isinstance(value, dict):
        for key, item in value.items():
            if not first_version and key in OLD_KEYS:
                yield f"{where}.{key}: an old spelling"
            if key != "$schema" and not re.fullmatch(r"[a-z][A-Za-z0-9]*", key):
                yield f"{where}.{key}: not camelCase"
            yield from walk_keys(item, f"{where}.{key}", first_version)
    elif isinstance(value, list):
        for index, item in enumerate(value):
            yield from walk_keys(item, f"{where}[{index}]", first_version)


def validate(document, schemas):
    """The faults of one document, as lines; none when it holds."""
    first_version = document.get("format") == FIRST_MANIFEST
    if first_version:
        schema_id = "https://example.org/vandrel/schemas/release-1.schema.json"
    else:
        schema_id = document.get("$schema")
        if list(document)[:1] != ["$schema"]:
            return ["the first key is not $schema"]
    if schema_id not in schemas:
        return [f"no shipped schema {schema_id!r}"]
    resolver = jsonschema.RefResolver.from_schema(schemas[schema_id], store=schemas)
    validator = jsonschema.Draft202012Validator(schemas[schema_id], resolver=resolver)
    faults = [f"{'/'.join(map(str, error.absolute_path))}: {error.message}" for error in validator.iter_errors(document)]
    return faults + list(walk_keys(document, first_version=first_version))


def main():
    schemas = load_schemas(sys.argv[1])
    texts = [pathlib.Path(name).read_text(encoding="utf-8") for name in sys.argv[2:]] or [sys.stdin.read()]
    for text in texts:
        faults = validate(json.loads(text), schemas)
        if faults:
            print("\n".join(faults[:10]), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
