#!/usr/bin/env bash
# The largest release a settings file allows, made by the Windows vandrel-cli
# under Wine on its main thread, whose stack is 1 MiB: 1000 profiles, each
# with an image, S-records and Intel HEX. A release takes its profiles one
# after the other, never one inside the other, so it completes whatever
# their number; every file is then checked by verify.
# Usage: large-release-check.sh WINDOWS_CLI
set -euo pipefail

windows_cli=$1
profiles=1000
# The files' syncs are most of the time: in memory when there is room.
parent=/dev/shm
[ -d "$parent" ] && [ -w "$parent" ] || parent=${TMPDIR:-/tmp}
work=$(mktemp -d "$parent/vandrel-large-release-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "large-release-check: $*" >&2; exit 1; }

cd "$work"
mkdir firmware out
/usr/bin/python3 - "$profiles" <<'PYTHON'
import sys
count = int(sys.argv[1])
lines = ["[Sys]", f"Devs={count}", "Addr=08000000", "Ver=101", ""]
for i in range(count):
    with open(f"firmware/p{i}.bin", "wb") as source:
        source.write(bytes((i + k) % 256 for k in range(64)))
    lines += [f"[Dev{i}]", f"Name=p{i}", f"PBin=firmware/p{i}.bin", f"NBin=out/p{i}.bin", f"NS19=out/p{i}.s19", ""]
with open("VandrelSet.ini", "w") as settings:
    settings.write("\n".join(lines))
PYTHON

start=$(date +%s)
wine "$windows_cli" release --manifest out/release.json --hex --time "2026-12-09 14:30:00" >release.out 2>release.err \
    || fail "the release failed (exit $?): $(tail -3 release.err)"
seconds=$(($(date +%s) - start))
written=$(find out -type f | wc -l)
[ "$written" -eq $((3 * profiles + 1)) ] || fail "the release wrote $written files, not $((3 * profiles + 1))"
wine "$windows_cli" verify out/release.json >verify.out 2>verify.err || fail "verify failed: $(tail -3 verify.err)"
checked=$(grep -c ': OK$' verify.out)
[ "$checked" -eq $((4 * profiles + 1)) ] || fail "verify checked $checked files, not $((4 * profiles + 1))"
echo "large-release-check: $profiles profiles released on the main thread in $seconds s, and verified"
