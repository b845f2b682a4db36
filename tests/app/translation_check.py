#!/usr/bin/env python3
"""The window's English translation is complete and current: lupdate run
over app/ into a copy of the .ts finds no text that the .ts lacks, none that
it holds in vain, and every translation is finished, English, and keeps the
source's %1 placeholders.
Usage: translation_check.py LUPDATE APP_DIR TS_FILE"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

lupdate, app_dir, ts_file = sys.argv[1:4]
CHINESE = re.compile("[\u3000-\u303f\u3400-\u9fff\uff01-\uff5e]")
PLACEHOLDER = re.compile(r"%\d+")


def messages(path):
    """(context, source) -> (translation text, its type attribute)"""
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            found[(name, message.findtext("source"))] = (translation.text or "", translation.get("type"))
    return found


failures = []
with tempfile.TemporaryDirectory() as work:
    current = os.path.join(work, os.path.basename(ts_file))
    shutil.copyfile(ts_file, current)
    sources = sorted(glob.glob(os.path.join(app_dir, "*.cpp")) + glob.glob(os.path.join(app_dir, "*.h")))
    subprocess.run([lupdate, "-silent", "-locations", "none", *sources, "-ts", current], check=True)
    in_tree = messages(ts_file)
    # What lupdate no longer finds in the code it keeps, marked vanished.
    in_code = {key: value for key, value in messages(current).items() if value[1] not in ("vanished", "obsolete")}

for key in sorted(set(in_code) - set(in_tree)):
    failures.append(f"not in the .ts (run lupdate): {key}")
for key in sorted(set(in_tree) - set(in_code)):
    failures.append(f"in the .ts but no longer in the code: {key}")
for key, (text, kind) in sorted(in_tree.items()):
    if kind is not None or not text:
        failures.append(f"not finished ({kind or 'empty'}): {key}")
    elif CHINESE.search(text):
        failures.append(f"Chinese left in the English: {key} -> {text!r}")
    elif sorted(PLACEHOLDER.findall(text)) != sorted(PLACEHOLDER.findall(key[1])):
        failures.append(f"placeholders differ: {key} -> {text!r}")
if not in_tree:
    failures.append("the .ts holds no text")

for failure in failures:
    print("translation_check:", failure, file=sys.stderr)
if failures:
    sys.exit(1)
print(f"translation_check: {len(in_tree)} texts, each translated")
