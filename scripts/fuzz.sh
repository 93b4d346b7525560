#!/usr/bin/env bash
# Fuzzes the host's request handling, and the interface's readers in Node where it has a mutation
# run. First the sanitizer build (clang, AddressSanitizer and UndefinedBehaviorSanitizer) is made
# and the core's tests run under it, then every committed input is replayed, then the fuzzer runs
# for the given time.
#
#   bash scripts/fuzz.sh [SECONDS] [--host-only]    SECONDS defaults to 600 for each side
#
# Any crash, sanitizer report or input taking over 2 s fails the run; the input that did it is
# kept under build-fuzz/findings/ and named in the output.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
host_only=0
for argument in "$@"; do
  case "$argument" in
    --host-only) host_only=1 ;;
    *[!0-9]* | "") echo "usage: bash scripts/fuzz.sh [SECONDS] [--host-only]" >&2; exit 2 ;;
    *) seconds=$argument ;;
  esac
done

build=build-fuzz
log=$build/fuzz.log
mkdir -p "$build"
quiet() {  # runs a step with its output in $build/step.log, shown only when the step fails
  "$@" >"$build/step.log" 2>&1 || { cat "$build/step.log" >&2; exit 1; }
}
quiet cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DNIMBREL_FUZZ=ON -DNIMBREL_WERROR=ON
quiet cmake --build "$build"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== host under AddressSanitizer and UndefinedBehaviorSanitizer (GoogleTest)"
quiet ctest --test-dir "$build" --output-on-failure --timeout 300 -j"$(nproc)"
grep -E "tests passed" "$build/step.log"

fuzzer=$build/fuzz/nimbrel_request_fuzzer
corpus=fuzz/corpus/request
findings=$build/findings
work=$build/corpus-work
rm -rf "$work" && mkdir -p "$work" "$findings"
options=(-timeout=2 -rss_limit_mb=4096 -max_len=65536 -dict=fuzz/request.dict -artifact_prefix="$findings/"
         -print_final_stats=1)

run_fuzzer() {
  if ! "$fuzzer" "${options[@]}" "$@" >"$log" 2>&1; then
    grep -E "ERROR|SUMMARY|runtime error|Test unit written|timeout" "$log" | head -n 20 >&2 || true
    echo "the request fuzzer failed; its output: $log" >&2
    exit 1
  fi
}

echo "== request fuzzer: committed inputs"
run_fuzzer -runs=0 "$corpus"
echo "$(ls "$corpus" | wc -l) inputs replayed, no failure"

echo "== request fuzzer: ${seconds} s"
# New inputs go to a scratch folder; the committed corpus only seeds the run.
run_fuzzer -max_total_time="$seconds" "$work" "$corpus"
grep -E "^stat::number_of_executed_units" "$log" | sed 's/^stat::number_of_executed_units: */inputs run: /'

if ((host_only)); then exit 0; fi
if (cd ui && node -e 'process.exit(require("./package.json").scripts?.fuzz ? 0 : 1)'); then
  echo "== interface readers: ${seconds} s"
  (cd ui && FUZZ_SECONDS="$seconds" npm run --silent fuzz)
fi
