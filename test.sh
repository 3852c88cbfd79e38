#!/bin/bash
# Builds everything and runs every test with CTest: the portable core natively
# under AddressSanitizer and UBSan (with bounded fuzzing runs), the Win32 unit
# tests under Wine, and the end-to-end tests that drive the real program under
# Wine in Xvfb, on test networks of their own.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
CXX=clang++ cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native -j "$jobs"
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DFT_NATIVE_BUILD_DIR="$PWD/build/native" >/dev/null
cmake --build build/win -j "$jobs"
scripts/build_reference.sh build/reference
ctest --test-dir build/win --output-on-failure -j 4 "$@"
