#!/usr/bin/env bash
# The collector's benchmark (not a test): requests per second and latency percentiles on
# loopback with wrk at 1, 16 and 64 connections, on SQLite and (with --clickhouse) on a local
# ClickHouse; after each run every event wrk saw answered is checked as stored exactly once.
# The collector runs on 2 cores (taskset), wrk on others. wrk closes the loop (each connection
# sends again at once), so past the writer's pace the queue fills and requests get 503; the
# last run, "64p", paces 64 connections at 2 ms between requests (at most 32,000 events a second offered).
#
#   bench/collector/run.sh [--clickhouse] [--seconds S]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=10
stores=(sqlite)
while [[ $# -gt 0 ]]; do
  case "$1" in
    --clickhouse) stores+=(clickhouse); shift ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "usage: bench/collector/run.sh [--clickhouse] [--seconds S]" >&2; exit 2 ;;
  esac
done
bash scripts/deps.sh --collector-bench
cmake -S . -B build/collector -G Ninja -DCMAKE_BUILD_TYPE=Release -DIRONROAD_TESTS=OFF -DIRONROAD_BENCH=OFF > /dev/null
cmake --build build/collector --target ironroad-collector > /dev/null
binary=build/collector/collector/ironroad-collector
cores=$(nproc)
collector_cpus="0,1"
wrk_cpus="2-$((cores - 1))"
[[ $cores -ge 4 ]] || { collector_cpus="0-$((cores - 1))"; wrk_cpus=$collector_cpus; }

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done; wait 2> /dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
listening() { (exec 3<> "/dev/tcp/127.0.0.1/$1") 2> /dev/null; }
free_port() { local p=$1; while listening "$p" || listening $((p + 1)); do p=$((p + 2)); done; echo "$p"; }
summary() { exec 3<> "/dev/tcp/127.0.0.1/$1"; printf 'GET /api/summary HTTP/1.0\r\nHost: x\r\n\r\n' >&3; sed -n '$p' <&3; exec 3<&-; }
field() { python3 -c "import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])" "$1" "$2"; }

chport=""
for store in "${stores[@]}"; do
  storeArgs=()
  if [[ $store == clickhouse ]]; then
    chport=$(free_port 18123)
    collector/clickhouse/run-local.sh "$work/clickhouse" "$chport" > "$work/clickhouse.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 300); do listening "$chport" && break; sleep 0.1; done
  fi
  for run in 1 16 64 64p; do
    conns=${run%p}
    pace=()
    [[ $run == *p ]] && pace=(env EVENTS_DELAY_MS=2)
    data="$work/$store-$run"
    [[ $store == clickhouse ]] && storeArgs=(--store "clickhouse://127.0.0.1:$chport/bench$run")
    port=$(free_port 18800)
    taskset -c "$collector_cpus" "$binary" --port "$port" --data "$data" "${storeArgs[@]}" > "$work/collector.log" 2>&1 &
    cpid=$!
    pids+=($cpid)
    for _ in $(seq 1 100); do listening "$port" && break; sleep 0.05; done
    threads=$(( conns < 4 ? conns : 4 ))
    result=$(taskset -c "$wrk_cpus" "${pace[@]}" wrk -t "$threads" -c "$conns" -d "${seconds}s" --latency -s bench/collector/events.lua "http://127.0.0.1:$port" | grep '^RESULT')
    sleep 1  # the writer's last batch
    s=$(summary "$port")
    accepted=$(field "$s" accepted); sessions=$(field "$s" sessions); duplicates=$(field "$s" duplicates); overloaded=$(field "$s" overloaded)
    requests=$(sed 's/.*requests=\([0-9]*\).*/\1/' <<< "$result")
    answered=$((requests - $(sed 's/.*non2xx=\([0-9]*\).*/\1/' <<< "$result")))  # 204s; a 503 stores nothing
    non2xx=$(sed 's/.*non2xx=\([0-9]*\).*/\1/' <<< "$result")
    stored=$sessions
    if [[ $store == clickhouse ]]; then
      # Every stored row once: the rows as written equal the rows after dropping repeats.
      raw=$(exec 3<> "/dev/tcp/127.0.0.1/$chport"; printf 'GET /?query=SELECT%%20count()%%20FROM%%20bench%s.events HTTP/1.0\r\nHost: x\r\n\r\n' "$run" >&3; sed -n '$p' <&3)
      [[ "$raw" == "$sessions" ]] || { echo "  ClickHouse holds $raw rows for $sessions sessions" >&2; stored=-1; }
    fi
    check="ok"
    # wrk's count leaves out requests still open when it stops; the collector took those too.
    if [[ $duplicates -ne 0 || $stored -ne $accepted || $accepted -lt $answered || $accepted -gt $((answered + conns)) ]]; then check="MISMATCH"; fi
    printf '%-10s %3s conns  %s  accepted=%s stored=%s duplicates=%s 503=%s  stored exactly once: %s\n' "$store" "$run" "${result#RESULT }" \
      "$accepted" "$stored" "$duplicates" "$overloaded" "$check"
    kill "$cpid"; wait "$cpid" 2> /dev/null || true
  done
done
