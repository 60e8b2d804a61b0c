#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS each (default 600),
# under AddressSanitizer and UndefinedBehaviorSanitizer, in build-fuzz/.
# Each target starts from its seed corpus in tests/fuzz/corpus/ and grows a
# working corpus in build-fuzz/fuzz-work/; an input that crashes is left in
# build-fuzz/fuzz-work/<target>/crashes/ and the script fails.
#   tools/fuzz.sh [SECONDS] [TARGET ...]
# Prints one line per target: executions, corpus size, coverage.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(control_receive video_stream voice_datagram settings_file command_request)

CC=clang-14 CXX=clang++-14 tools/build.sh build-fuzz -DKOVANY_SANITIZE=address,undefined -DKOVANY_FUZZ=ON \
  -- "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
work=build-fuzz/fuzz-work
failed=0
pids=()
for t in "${targets[@]}"; do
  rm -rf "$work/$t" && mkdir -p "$work/$t/corpus" "$work/$t/crashes"
  # Each target in a network namespace of its own: the targets bind
  # loopback sockets and must not meet each other or anything else.
  tools/in_namespace.sh "build-fuzz/tests/fuzz/$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/$t/crashes/" "$work/$t/corpus" "tests/fuzz/corpus/$t" >"$work/$t/log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/log")
  cov=$(grep -o 'cov: [0-9]*' "$work/$t/log" | tail -1 || true)
  units=$(ls "$work/$t/corpus" | wc -l)
  echo "fuzz $t: ${execs:-?} executions in ${seconds} s, corpus $units, ${cov:-cov: ?}, exit $status"
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/$t/crashes")" ]; then
    failed=1
    echo "fuzz $t FAILED; see $work/$t/log and $work/$t/crashes/" >&2
    grep -m 20 -E 'ERROR|SUMMARY|runtime error|#[0-9] ' "$work/$t/log" >&2 || true
  fi
done
exit $failed
