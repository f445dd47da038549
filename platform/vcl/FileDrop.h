// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped on a window (a drag of a text/uri-list, as file managers
// give): the first local file is handed on, by its name as its bytes on
// disk. A drag that holds no local file (a web address, text) is refused,
// so the pointer shows it cannot be dropped.
#pragma once

#include <functional>
#include <string>

class QWidget;

void AcceptFileDrops(QWidget& window, std::function<void(const std::string& nameOnDisk)> dropped);
