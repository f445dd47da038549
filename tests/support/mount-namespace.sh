#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a mount namespace of its own, as root there:
#   mount-namespace.sh COMMAND [ARG...]
# Root gets a plain mount namespace. Anyone else gets it inside a user
# namespace of their own, where they are root over that namespace's mounts
# only (Debian's kernels allow that to every account); the kernel refuses a
# user namespace in a chroot, where root has the plain one. Either way the
# command fails with the kernel's reason when neither is allowed.
# Mounts made there must not reach this namespace: "private" makes sure of
# it, but fails in a chroot (its root is no mount point). Where no mount is
# shared, as in a chroot set up in a private namespace, nothing can
# propagate back, and "unchanged" is as safe.
propagation=unchanged
grep -q ' shared:' /proc/self/mountinfo && propagation=private
if [ "$(id -u)" -eq 0 ] && unshare -m --propagation "$propagation" true 2>/dev/null; then
    exec unshare -m --propagation "$propagation" "$@"
fi
exec unshare --user --map-root-user --mount --propagation "$propagation" "$@"
