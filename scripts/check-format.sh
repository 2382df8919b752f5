#!/usr/bin/env bash
# Checks that every C++ file git tracks is formatted as the checked-in .clang-format says.
# With --fix it formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format-14
command -v "$formatter" >/dev/null || formatter=clang-format

mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cc' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
  "$formatter" -i "${files[@]}"
  exit 0
fi
if ! "$formatter" --dry-run --Werror "${files[@]}"; then
  echo "check-format: the files above differ from .clang-format; run 'make format'" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
