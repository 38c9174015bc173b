#!/bin/bash
# Runs every fuzz target in turn for a share of FUZZ_SECONDS (one process at a time).
#
#   fuzz/run_fuzz.sh BUILD_DIR [TARGET...]
#
# Seeds come from tests/data and ../shared/corpus, copied into BUILD_DIR/corpus/<target> (the
# scratch corpus, which keeps growing between runs; nothing is written into the source tree).
# Findings go to BUILD_DIR/artifacts/<target>/; a summary line per target to BUILD_DIR/fuzz-summary.txt.
# A target that finds something stops early; the run goes on with the next target and the script
# exits non-zero at the end. Slow units (over 2 s) are counted but do not fail the run.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_message fuzz_decoders fuzz_header_words fuzz_addresses fuzz_date
                                     fuzz_header_params fuzz_wrap_header_line fuzz_compressed_rtf fuzz_mbox
                                     fuzz_tnef fuzz_msg_file fuzz_msg_properties fuzz_writer
                                     fuzz_mapi_item)
total=${FUZZ_SECONDS:-210}
share=$(( total / ${#targets[@]} ))
[ "$share" -lt 1 ] && share=1

seeds=("$root/tests/data")
[ -d "$root/../shared/corpus" ] && seeds+=("$root/../shared/corpus")
[ -d "$root/../shared/corpus-formats/mbox" ] && seeds+=("$root/../shared/corpus-formats/mbox")
[ -d "$root/../shared/corpus-formats/msg" ] && seeds+=("$root/../shared/corpus-formats/msg")
python3 "$root/fuzz/seed_corpus.py" "$build/corpus" "${seeds[@]}"

# A small quarantine keeps the many short-lived buffers of a message load cheap under ASan.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=8:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export OSTREL_FUZZ_SCRATCH="$build/scratch"
mkdir -p "$OSTREL_FUZZ_SCRATCH"

status=0
for target in "${targets[@]}"; do
  max_len=8192
  [ "$target" = fuzz_message ] && max_len=65536
  [ "$target" = fuzz_msg_file ] && max_len=131072
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target" "$build/logs/$target"
  log="$build/logs/$target.log"
  before=$(ls "$build/artifacts/$target" | grep -vc '^slow-unit-')
  slow_before=$(ls "$build/artifacts/$target" | grep -c '^slow-unit-')
  # -jobs runs the fuzzer in one child process whose output goes to fuzz-0.log in the current folder.
  cd "$build/logs/$target" && rm -f fuzz-0.log
  "$build/fuzz/$target" "$build/corpus/$target" -max_total_time="$share" -max_len="$max_len" \
      -rss_limit_mb=2048 -timeout=10 -report_slow_units=2 -jobs=1 -workers=1 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target/" >"$log" 2>&1 </dev/null
  rc=$?
  [ -f fuzz-0.log ] && cat fuzz-0.log >>"$log"
  execs=$(grep -h 'stat::number_of_executed_units' "$log" | tail -1 | awk '{print $2}')
  rate=$(grep -h 'stat::average_exec_per_sec' "$log" | tail -1 | awk '{print $2}')
  # Crashes, leaks, timeouts and out-of-memory inputs are findings; units slower than 2 s (under the
  # sanitizers) are listed apart, to be checked in a normal build.
  slow=$(( $(ls "$build/artifacts/$target" | grep -c '^slow-unit-') - slow_before ))
  findings=$(( $(ls "$build/artifacts/$target" | grep -vc '^slow-unit-') - before ))
  line="$(date -u +%FT%TZ) $target seconds=$share execs=${execs:-0} execs_per_sec=${rate:-0} slow_units=$slow findings=$findings rc=$rc"
  echo "$line" | tee -a "$build/fuzz-summary.txt"
  [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ] && status=1
done
exit $status
