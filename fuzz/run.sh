#!/usr/bin/env bash
# Runs each fuzzer from its seed corpus for a bounded time.
# Usage: fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
for target in header_view paste paste_faults cut_faults repair repair_many; do
    work=$(mktemp -d)
    cp "$here/corpus/$target/"* "$work/"
    echo "fuzzing $target for ${seconds}s"
    # The fuzzer's own status, read right after the pipeline: a crash or a
    # failed check must fail the run, whatever the filter printed.
    set +e
    "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$work" 2>&1 | grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY|Done)'
    status=${PIPESTATUS[0]}
    set -e
    rm -rf "$work"
    if [ "$status" -ne 0 ]; then
        echo "fuzzer $target failed (exit $status); run it again to see the report" >&2
        exit 1
    fi
done
