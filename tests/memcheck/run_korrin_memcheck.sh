#!/bin/sh
# Runs korrin's end-to-end tests with every korrin they start under valgrind's memcheck, which
# sees reads of uninitialised memory that AddressSanitizer cannot. A memcheck error makes korrin
# exit with status 99, which fails the test that checks its status; the logs are searched as well
# for korrins whose status a test does not check. Usage: run_korrin_memcheck.sh [build-dir]
set -eu
build=$(cd "${1:-build}" && pwd)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Every test that starts korrin carries this label (add_unit_test's STARTS_KORRIN), so tests
# and executables added later are picked up with them.
label='^starts_korrin$'

# No libc clean-up at exit: korrin's SIGINT handler ends it with _exit, and memcheck's clean-up
# would flush standard output a second time when the signal interrupted a flush.
export TEST_EXEC_WRAPPED="$build/korrin"
export TEST_EXEC_WRAPPER="$(command -v valgrind) --tool=memcheck --error-exitcode=99 --track-origins=yes \
--run-libc-freeres=no --run-cxx-freeres=no --log-file=$logs/memcheck.%p.log"
failed=0
ctest --test-dir "$build" -L "$label" --no-tests=error --output-on-failure -j"$(nproc)" || failed=1

if [ -z "$(ls "$logs")" ]; then
  echo "memcheck: no korrin ran under memcheck" >&2
  exit 1
fi
for log in "$logs"/memcheck.*.log; do
  if grep -q "ERROR SUMMARY: [1-9]" "$log"; then
    cat "$log" >&2
    failed=1
  fi
done
echo "memcheck: $(ls "$logs" | wc -l) korrin runs checked"
exit $failed
