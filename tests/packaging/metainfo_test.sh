#!/usr/bin/env bash
# The window's AppStream metainfo and desktop entry agree and are valid:
# appstreamcli validates the metainfo with no remark beyond pedantic ones;
# its newest release is the project's version; it launches the desktop
# entry, whose Chinese name and comment are there and whose Chinese name is
# the metainfo's.
# Usage: metainfo_test.sh METAINFO DESKTOP_ENTRY VERSION
set -euo pipefail

metainfo=$1
desktop=$2
version=$3
fail() { echo "metainfo_test: $*" >&2; exit 1; }
command -v appstreamcli >/dev/null || fail "appstreamcli is missing (scripts/install-deps.sh installs it)"

appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli does not validate $metainfo"

id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "the file is not named after its id $id"
release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | sed 's/.*"\(.*\)"/\1/')
[ "$release" = "$version" ] || fail "the newest release is $release, the project's version $version"
grep -qx "  <launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" \
    || fail "the metainfo does not launch $(basename "$desktop")"

for key in 'Name\[zh_CN\]' 'Comment\[zh_CN\]' 'GenericName\[zh_CN\]'; do
    grep -q "^$key=." "$desktop" || fail "the desktop entry has no $key"
done
desktop_name=$(sed -n 's/^Name\[zh_CN\]=//p' "$desktop")
metainfo_name=$(sed -n 's|^ *<name xml:lang="zh-CN">\(.*\)</name>$|\1|p' "$metainfo")
[ "$desktop_name" = "$metainfo_name" ] || fail "Chinese names differ: \"$desktop_name\" and \"$metainfo_name\""
echo "metainfo_test: passed"
