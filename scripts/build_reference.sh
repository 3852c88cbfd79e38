#!/bin/bash
# Builds the program as it was at REFERENCE_REV, the first release (copies of
# it still run on other computers), into DIR/FileTransfer.exe: the interop
# test checks that the current program finds, sends to and receives from such
# a copy. Nothing to do when DIR already holds that build.
#   build_reference.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
REFERENCE_REV=58bbd74
dir=$(realpath -m "$1")
if [ -x "$dir/FileTransfer.exe" ] && [ "$(cat "$dir/rev" 2>/dev/null)" = "$REFERENCE_REV" ]; then
  exit 0
fi
if ! git cat-file -e "$REFERENCE_REV^{commit}" 2>/dev/null; then
  echo "build_reference.sh: commit $REFERENCE_REV is not in this clone (a shallow clone?); fetch the history" >&2
  exit 1
fi
rm -rf "$dir"
mkdir -p "$dir/src"
git archive "$REFERENCE_REV" | tar -x -C "$dir/src"
cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir/build" --target FileTransfer -j "$(nproc)" >/dev/null
cp "$dir/build/FileTransfer.exe" "$dir/FileTransfer.exe"
echo "$REFERENCE_REV" >"$dir/rev"
