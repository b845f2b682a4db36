#!/usr/bin/env bash
# The hand-written man pages: groff reads each without a warning, lexgrog finds
# its NAME line, and each has its title and the sections a page of its kind
# needs. That they hold every option of --help, docs_reference_test.py checks.
# Usage: man_pages_test.sh MAN_DIR
set -uo pipefail

pages=$1
failures=0
fail() { echo "man_pages_test: $*" >&2; failures=$((failures + 1)); }

for tool in man lexgrog; do
    if ! command -v "$tool" >/dev/null; then
        echo "man_pages_test: SKIP: $tool not installed (scripts/install-deps.sh installs man-db)"
        exit 77
    fi
done

for page in "$pages"/*.[1-9]; do
    name=$(basename "$page")
    # The C locale as well: a build machine or lintian may have no other.
    for locale in C C.UTF-8; do
        warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$name, $locale: groff warns: $warnings"
    done
    lexgrog "$page" >/dev/null || fail "$name: lexgrog finds no NAME line"
    required=(NAME SYNOPSIS DESCRIPTION FILES EXAMPLES "SEE ALSO")
    [[ $name == *.1 ]] && required+=(OPTIONS "EXIT STATUS" ENVIRONMENT)
    for section in "${required[@]}"; do
        grep -Eq "^\.SH \"?$section\"?$" "$page" || fail "$name: no $section section"
    done
    grep -qiF ".TH ${name%.*} ${name##*.} " "$page" || fail "$name: its title is not its name and section"
done

if [ "$failures" -ne 0 ]; then
    echo "man_pages_test: $failures failures" >&2
    exit 1
fi
echo "man_pages_test: $(ls "$pages" | wc -l) pages checked"
