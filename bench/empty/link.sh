#!/bin/sh
# Links the empty program to exactly the shared libraries the game names (its NEEDED entries),
# keeping every one: link.sh CXX GAME SOURCE OUTPUT
set -eu
libs=$(readelf -d "$2" | sed -n 's/.*Shared library: \[\(.*\)\]/-l:\1/p')
# shellcheck disable=SC2086
exec "$1" -O2 -o "$4" "$3" -Wl,--no-as-needed $libs
