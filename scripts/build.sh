#!/usr/bin/env bash
# Configures and builds Stridula. Usage: scripts/build.sh [release|test|bench|fuzz]
#   release  optimised program in build/release (default)
#   test     tests with AddressSanitizer and UndefinedBehaviorSanitizer in build/test
#   bench    optimised program and benchmarks in build/bench
#   fuzz     the engine and the libFuzzer harnesses of fuzz/ in build/fuzz (clang)
set -euo pipefail
cd "$(dirname "$0")/.."
"$(pwd)/scripts/install-deps.sh"

kind=${1:-release}
case "$kind" in
  release) dir=build/release; flags=(-DCMAKE_BUILD_TYPE=Release -DSTRIDULA_BUILD_TESTS=OFF) ;;
  test)    dir=build/test;    flags=(-DCMAKE_BUILD_TYPE=Debug -DSTRIDULA_SANITIZE=ON) ;;
  bench)   dir=build/bench;   flags=(-DCMAKE_BUILD_TYPE=Release -DSTRIDULA_BUILD_TESTS=OFF -DSTRIDULA_BUILD_BENCH=ON) ;;
  fuzz)    dir=build/fuzz;    flags=(-DSTRIDULA_FUZZ=ON)
           export CC=clang CXX=clang++ ;;
  *) echo "usage: $0 [release|test|bench|fuzz]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja "${flags[@]}"
cmake --build "$dir" -j "$(nproc)"
