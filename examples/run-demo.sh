#!/usr/bin/env bash
# Runs `korvelin run` on a copy of the bundled example with pick, sign and split, and prints the
# result document and the events.
# Usage: examples/run-demo.sh KORVELIN_BINARY
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 KORVELIN_BINARY" >&2
  exit 2
fi
binary=$(realpath "$1")
if [ ! -x "$binary" ]; then
  echo "$0: $1 is not an executable" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/korvelin-demo.XXXXXX")
cp "$here/example.dxf" "$here/signature.png" "$here/PickConfig.xml" "$here/signs.xml" "$work/"

status=0
"$binary" run "$work/example.dxf" --config "$work/PickConfig.xml" --pick --sign --split \
  --signs "$work/signs.xml" --events "$work/events.txt" --output "$work/result.xml" || status=$?

echo "== result document ($work/result.xml)"
cat "$work/result.xml" 2>/dev/null || true
echo
echo "== events ($work/events.txt)"
cat "$work/events.txt" 2>/dev/null || true
echo
echo "== outputs in $work"
echo "   example.dxf     the drawing, saved with its signs"
for plotted in "$work"/example.dxf_*.dwf; do
  [ -e "$plotted" ] && echo "   $(basename "$plotted")  a plotted frame"
done
echo "korvelin run exited with status $status"
exit "$status"
