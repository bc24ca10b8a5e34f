#!/usr/bin/env bash
# The shared library exports the C interface and nothing else: its dynamic
# symbols are exactly the names of the .def file (what the DLL exports),
# and those are exactly the functions the header declares.
#   exports.sh LIBRARY DEF HEADER
set -euo pipefail
lib=$1 def=$2 header=$3
exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ { print $3 }' |
  sed 's/@.*//' | LC_ALL=C sort -u)
listed=$(sed -n 's/^[[:space:]]*\(m428_[a-z0-9_]*\)[[:space:]]*$/\1/p' "$def" | LC_ALL=C sort -u)
declared=$(grep -o 'M428_API [^(]*(' "$header" | grep -o 'm428_[a-z0-9_]*[[:space:]]*($' |
  tr -d ' (' | LC_ALL=C sort -u)
status=0
if [ "$exported" != "$listed" ]; then
  echo "FAIL: $lib exports other names than $def:"
  diff <(echo "$listed") <(echo "$exported") | sed 's/^/    /' || true
  status=1
fi
if [ "$listed" != "$declared" ]; then
  echo "FAIL: $def lists other names than $header declares:"
  diff <(echo "$declared") <(echo "$listed") | sed 's/^/    /' || true
  status=1
fi
[ $status -ne 0 ] || echo "$(wc -l <<<"$exported") names exported, as listed and declared"
exit $status
