#!/usr/bin/env bash
# Builds the table file reader's libFuzzer target with clang (address sanitizer) and runs it for
# a bounded time: scripts/fuzz-tables.sh [seconds, default 60]. Findings land in build/fuzz/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
out="$here/build/fuzz"
mkdir -p "$out/corpus"
cp -n "$here"/tests/fuzz/seeds/* "$out/corpus/" 2>/dev/null || true

clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
  -I"$here/console/model" $(pkg-config --cflags Qt6Core) \
  "$here/tests/fuzz/fuzz_tables.cpp" "$here/console/model/TableFile.cpp" "$here/console/model/TableStore.cpp" \
  -o "$out/tables_fuzz" $(pkg-config --libs Qt6Core)

cd "$out"
./tables_fuzz -max_total_time="$seconds" -max_len=4096 -dict=<(printf '%s\n' \
  '"<ROW"' '"/>"' '"<ROWDATA>"' '"</ROWDATA>"' '"<DATAPACKET"' '"<METADATA>"' '"<FIELDS>"' \
  '"<FIELD attrname=\"Numero\" fieldtype=\"i4\"/>"' '"fieldtype=\"string\" WIDTH=\"2\""' \
  '"Numero=\""' '"&amp;"' '"&#10;"' '"<!--"' '"-->"' '"<![CDATA["') corpus
