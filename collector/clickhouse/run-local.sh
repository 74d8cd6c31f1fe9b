#!/usr/bin/env bash
# Runs Debian's clickhouse-server in the foreground for one folder: its data, logs and
# configuration all inside FOLDER, listening on 127.0.0.1 only, HTTP on PORT and its native
# port on PORT+1. Used by scripts/collector --clickhouse, the tests and the benchmark.
#
#   collector/clickhouse/run-local.sh FOLDER PORT
set -euo pipefail
dir=$1
port=$2
[[ "$port" =~ ^[0-9]+$ ]] || { echo "run-local.sh: bad port $port" >&2; exit 2; }
server=$(command -v clickhouse-server || true)
[[ -n "$server" ]] || { echo "run-local.sh: clickhouse-server is not installed (scripts/deps.sh --clickhouse)" >&2; exit 3; }
mkdir -p "$dir"/{data,tmp,user_files,format_schemas}
dir=$(cd "$dir" && pwd)
cat > "$dir/config.xml" <<XML
<?xml version="1.0"?>
<yandex>
  <logger><level>warning</level><log>$dir/server.log</log><errorlog>$dir/server.err.log</errorlog><size>10M</size><count>2</count></logger>
  <http_port>$port</http_port>
  <tcp_port>$((port + 1))</tcp_port>
  <listen_host>127.0.0.1</listen_host>
  <path>$dir/data/</path>
  <tmp_path>$dir/tmp/</tmp_path>
  <user_files_path>$dir/user_files/</user_files_path>
  <format_schema_path>$dir/format_schemas/</format_schema_path>
  <users_config>$dir/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <max_concurrent_queries>100</max_concurrent_queries>
  <mark_cache_size>268435456</mark_cache_size>
  <uncompressed_cache_size>268435456</uncompressed_cache_size>
</yandex>
XML
cat > "$dir/users.xml" <<XML
<?xml version="1.0"?>
<yandex>
  <profiles><default><max_memory_usage>2000000000</max_memory_usage></default></profiles>
  <users><default><password></password><networks><ip>127.0.0.1</ip><ip>::1</ip></networks><profile>default</profile><quota>default</quota></default></users>
  <quotas><default><interval><duration>3600</duration><queries>0</queries><errors>0</errors><result_rows>0</result_rows><read_rows>0</read_rows><execution_time>0</execution_time></interval></default></quotas>
</yandex>
XML
exec "$server" --config-file="$dir/config.xml"
