// SPDX-License-Identifier: GPL-3.0-or-later
// A key (or key combination) of a window that runs an action, while the
// window is the active one; a held key repeats.
#pragma once

#include <functional>

class QWidget;

// keys as the toolkit's portable names spell them: "Space", "Shift+Left",
// "Ctrl+O", "Home". The shortcut lives as long as the window.
void AddKeyShortcut(QWidget& window, const char* keys, std::function<void()> action);
