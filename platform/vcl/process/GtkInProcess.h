// SPDX-License-Identifier: GPL-3.0-or-later
// GTK as Qt's GTK platform theme brings it into the process for the desktop's
// dialog. The program does not link GTK: where the theme is not used, GTK is
// not there and nothing is asked of it.
#pragma once

// The address of a function of GTK or of the libraries under it (GDK, GLib,
// GObject), or nullptr if GTK is not loaded.
void* GtkSymbol(const char* name);
