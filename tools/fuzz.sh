#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs one or all of them, one at a time, each for the given number of seconds.
#
#   tools/fuzz.sh [--build-only] [seconds] [target ...] [-- libFuzzer options ...]
#
# Targets: fuzz_products fuzz_sale_record fuzz_outstanding fuzz_tenant_settings
# fuzz_queue_payload fuzz_update_manifest fuzz_bank_statement fuzz_gstr1 (default: all).
# Seconds default to 60. Each target reads the committed seeds
# in fuzz/corpus/<target>/ and keeps what it finds in build-fuzz/corpus/<target>/; a crashing
# input lands in build-fuzz/artifacts/<target>/ and stops the script. The run's log is
# build-fuzz/logs/<target>/fuzz-0.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

all=(fuzz_products fuzz_sale_record fuzz_outstanding fuzz_tenant_settings fuzz_queue_payload
     fuzz_update_manifest fuzz_bank_statement fuzz_gstr1)
build_only=0
seconds=60
targets=()
extra=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --build-only) build_only=1 ;;
    --) shift; extra=("$@"); break ;;
    [0-9]*) seconds=$1 ;;
    fuzz_*) targets+=("$1") ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
[[ ${#targets[@]} -gt 0 ]] || targets=("${all[@]}")

if ! command -v clang++ >/dev/null ||
   ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-$(uname -m).a" >/dev/null; then
  echo "clang with libFuzzer is needed: apt-get install clang libclang-rt-14-dev" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVEL_FUZZ=ON -DTAVEL_BUILD_TESTS=OFF -DTAVEL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]}"
[[ $build_only -eq 0 ]] || exit 0

for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  logs=build-fuzz/logs/$target
  artifacts=build-fuzz/artifacts/$target
  mkdir -p "$corpus" "$logs" "$artifacts"
  options=(-max_total_time="$seconds" -jobs=1 -workers=1 -timeout=10 -rss_limit_mb=2048
           -print_final_stats=1 -artifact_prefix="$root/$artifacts/")
  [[ -f fuzz/dict/$target.dict ]] && options+=(-dict="$root/fuzz/dict/$target.dict")
  echo "== $target: ${seconds}s, log $logs/fuzz-0.log"
  # With -jobs the run writes its log to fuzz-0.log in the working folder.
  status=0
  (cd "$logs" && "$root/build-fuzz/fuzz/$target" "${options[@]}" ${extra[@]+"${extra[@]}"} \
     "$root/$corpus" "$root/fuzz/corpus/$target") || status=$?
  tail -n 20 "$logs/fuzz-0.log"
  if [[ $status -ne 0 ]]; then
    echo "== $target found something: see $artifacts/" >&2
    ls -t "$artifacts" >&2
    exit 1
  fi
done
