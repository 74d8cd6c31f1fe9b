#!/bin/sh
# Links the empty program to exactly the shared libraries the game names (its NEEDED entries),
# keeping every one, and to any more given: link.sh CXX GAME SOURCE OUTPUT [MORE_LIBS...]
set -eu
cxx=$1 game=$2 source=$3 output=$4
shift 4
libs=$(readelf -d "$game" | sed -n 's/.*Shared library: \[\(.*\)\]/-l:\1/p')
# shellcheck disable=SC2086
exec "$cxx" -O2 -o "$output" "$source" -Wl,--no-as-needed $libs "$@"
