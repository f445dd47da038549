// SPDX-License-Identifier: GPL-3.0-or-later
// GTK's functions, found in the copy the toolkit's platform theme loaded.
#include "GtkInProcess.h"

#include <dlfcn.h>

void* GtkSymbol(const char* name) {
  // RTLD_NOLOAD: a handle only if GTK is already loaded. The lookup through
  // it also searches the libraries GTK depends on; the symbol stays valid
  // after the handle is closed, as the theme keeps GTK loaded.
  void* const gtk = dlopen("libgtk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (!gtk)
    return nullptr;
  void* const symbol = dlsym(gtk, name);
  dlclose(gtk);
  return symbol;
}
