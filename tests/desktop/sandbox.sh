#!/bin/sh
# Runs PROGRAM as a sandbox runs it (Flatpak's way): in a mount namespace of
# its own, on a root of its own (a tmpfs) with the system's /usr, /etc and
# /tmp (the X socket) bound in, its executable bind-mounted at /app/bin/NAME.
# Needs root; run it under `unshare -m`.
#
#   unshare -m sh sandbox.sh ROOT-FOLDER PROGRAM NAME [ARGS...]
set -e
r=$1 exe=$2 name=$3
shift 3
mount --make-rprivate /
mount -t tmpfs tmpfs "$r"
mkdir -p "$r/app/bin" "$r/usr" "$r/tmp" "$r/proc" "$r/etc" "$r/old"
for d in usr tmp etc; do mount --rbind "/$d" "$r/$d"; done
for l in bin lib lib64 sbin; do if [ -L "/$l" ]; then ln -s "$(readlink "/$l")" "$r/$l"; fi; done
touch "$r/app/bin/$name"
mount --bind "$exe" "$r/app/bin/$name"
cd "$r"
pivot_root . old
exec "/app/bin/$name" "$@"
