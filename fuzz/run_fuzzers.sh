#!/bin/sh
# Runs every fuzzer of a build folder for the given number of seconds each,
# starting from the committed seed corpus. A crash fails the run; its input
# is kept in BUILD/fuzz-artifacts/.
# usage: fuzz/run_fuzzers.sh BUILD SECONDS
set -eu
# Absolute, because the interaction harness works in a folder of its own.
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
status=0
for fuzzer in "$build"/*_fuzzer; do
    name=$(basename "$fuzzer" _fuzzer)
    work="$build/fuzz-corpus/$name"
    artifacts="$build/fuzz-artifacts/$name/"
    mkdir -p "$work" "$artifacts"
    echo "fuzzing $name for ${seconds}s"
    if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$artifacts" "$work" "$here/corpus/$name" 2>"$build/fuzz-$name.log"; then
        echo "FUZZER $name FAILED; see $build/fuzz-$name.log and $artifacts"
        tail -n 30 "$build/fuzz-$name.log"
        status=1
    else
        grep -E "stat::number_of_executed_units|cov:" "$build/fuzz-$name.log" | tail -n 2
    fi
done
exit $status
