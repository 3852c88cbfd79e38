#!/bin/bash
# Builds the program as it was at REFERENCE_REV, the first release (copies of
# it still run on other computers), into DIR/FileTransfer.exe: the interop
# test checks that the current program finds, sends to and receives from such
# a copy. Nothing to do when DIR already holds that build. With REV it
# builds that commit instead (the benchmarks compare with an earlier build).
#   build_reference.sh DIR [REV]
set -euo pipefail
cd "$(dirname "$0")/.."
REFERENCE_REV=${2:-58bbd74}
dir=$(realpath -m "$1")
if [ -x "$dir/FileTransfer.exe" ] && [ "$(cat "$dir/rev" 2>/dev/null)" = "$REFERENCE_REV" ]; then
  exit 0
fi
have_rev() { git cat-file -e "$REFERENCE_REV^{commit}" 2>/dev/null; }
# A shallow clone lacks the commit: fetch the history it was cut from.
if ! have_rev && [ "$(git rev-parse --is-shallow-repository 2>/dev/null)" = true ]; then
  git fetch --quiet --unshallow 2>/dev/null || true
fi
have_rev || git fetch --quiet origin "$REFERENCE_REV" 2>/dev/null || true
rm -rf "$dir"
mkdir -p "$dir"
if ! have_rev; then
  # The interop test says so and is skipped: no history, no first release.
  echo "commit $REFERENCE_REV is not in this clone and could not be fetched" | tee "$dir/unavailable" >&2
  exit 0
fi
mkdir -p "$dir/src"
git archive "$REFERENCE_REV" | tar -x -C "$dir/src"
cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir/build" --target FileTransfer -j "$(nproc)" >/dev/null
cp "$dir/build/FileTransfer.exe" "$dir/FileTransfer.exe"
echo "$REFERENCE_REV" >"$dir/rev"
