#!/usr/bin/env bash
# vandrel-cli vectors, checked by the device library built for the host:
# every image gives the verdict its index names, whether checked in one call
# or streamed in pieces. Default payload, and an odd-sized one over a page.
# Usage: vectors_host_test.sh VANDREL_CLI VECTORCHECK
set -euo pipefail
cli=$1
check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -c 10007 /dev/urandom >"$work/payload.bin"
"$cli" vectors "$work/default"
"$cli" vectors "$work/odd" --source "$work/payload.bin" --image-version 65535 --time "2099-12-31 23:59:59"
"$check" "$work/default/index.txt" "$work/odd/index.txt" >"$work/log" || { cat "$work/log" >&2; exit 1; }
tail -n 1 "$work/log"
