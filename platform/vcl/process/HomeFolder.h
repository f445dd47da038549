// SPDX-License-Identifier: GPL-3.0-or-later
// A home folder the program may not write in: unset, missing, or read-only.
#pragma once

// Whether HOME names an existing folder (by an absolute path) that the
// process may write in.
bool HomeIsUsable();

// Where HOME is not usable, points the per-user folders the libraries fall
// back on (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME;
// those the user has set stay as they are) at a path under which nothing can
// be created, so that what they would keep there (Qt's dialog settings,
// libpulse's cookie, caches) stays in memory instead of landing in the
// filesystem's root or in the account's home from the password database.
// libpulse's own lines then go to the system log: it would say on every
// connection that it cannot create its cookie. Call before the toolkit
// starts and before any other thread runs.
void KeepFilesOffDiskWithoutHome();
