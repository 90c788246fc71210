#!/bin/sh
# Builds the decoder fuzzers with clang in build-fuzz/ (nothing else is built there) and runs
# each for a bounded time from the checked-in seeds. Any crash, leak or sanitizer report ends the
# fuzzer with a non-zero status, and with it this script; the input is left in
# build-fuzz/fuzz-artifacts/.
#
#   FUZZ_SECONDS  run time per fuzzer (default 60)
set -eu
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-60}"
build=build-fuzz
cxx="$(command -v clang++ || command -v clang++-14 || true)"
cc="$(command -v clang || command -v clang-14 || true)"
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "run_fuzzers.sh: clang and clang++ are needed (with the libFuzzer runtime)" >&2
  exit 1
fi

cmake -S . -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DSANITIZE=ON -DFUZZ=ON
cmake --build "$build" -j"$(nproc)" --target fuzz_object_decoder fuzz_reply_decoder

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$build/fuzz-artifacts"
for decoder in object reply; do
  # New inputs go to the build directory; the checked-in seeds are only read.
  corpus="$build/fuzz-corpus/$decoder"
  mkdir -p "$corpus"
  echo "fuzzing the $decoder decoder for $seconds seconds"
  "$build/fuzz_${decoder}_decoder" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/${decoder}-" "$corpus" "tests/fuzz/corpus/$decoder"
done
