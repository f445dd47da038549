# SPDX-License-Identifier: GPL-3.0-or-later
# The release of PROJECT_VERSION, next to which it is set: its date goes into
# the AppStream metadata, the manual pages and the package's changelog, and the
# maintainer into the package and its changelog. Change the date with the version.
set(SPECTRUM_RELEASE_DATE 2026-12-22)
set(SPECTRUM_MAINTAINER "Spectrum developers <spectrum-meter@users.noreply.github.com>")
