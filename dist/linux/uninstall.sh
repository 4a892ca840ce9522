#!/bin/sh
# Takes away what `cmake --install BUILD --prefix PREFIX` put there, as the
# build folder's install_manifest.txt lists it: every file, then every
# folder that held one, and the folders above it up to the prefix, that is
# left empty. A folder that still holds anything stays, and so does the
# prefix.
#   sh dist/linux/uninstall.sh BUILD/install_manifest.txt
set -eu
manifest=${1:?usage: uninstall.sh BUILD/install_manifest.txt}
[ -r "$manifest" ] || { echo "uninstall.sh: cannot read $manifest" >&2; exit 1; }
# The launcher is PREFIX/bin/hwglance.
prefix=$(sed -n 's|/bin/hwglance$||p' "$manifest" | head -n 1)
[ -n "$prefix" ] || { echo "uninstall.sh: $manifest lists no bin/hwglance" >&2; exit 1; }

# CMake ends the manifest's last line without a line feed.
while IFS= read -r file || [ -n "$file" ]; do
    rm -f -- "$file"
done <"$manifest"
while IFS= read -r file || [ -n "$file" ]; do
    folder=$(dirname -- "$file")
    while case $folder in "$prefix"/*) true ;; *) false ;; esac && rmdir -- "$folder" 2>/dev/null; do
        folder=$(dirname -- "$folder")
    done
done <"$manifest"
