#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a mount namespace of its own (this needs root):
#   mount-namespace.sh COMMAND [ARG...]
# Mounts made there must not reach this namespace: "private" makes sure of it,
# but fails in a chroot (its root is no mount point). Where no mount is shared,
# as in a chroot set up in a private namespace, nothing can propagate back, and
# "unchanged" is as safe.
propagation=unchanged
grep -q ' shared:' /proc/self/mountinfo && propagation=private
exec unshare -m --propagation "$propagation" "$@"
