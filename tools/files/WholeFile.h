// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file that is either whole or absent.
#pragma once

#include <cstddef>
#include <string>

// Writes size bytes to path through a fresh temporary file in the same folder,
// renamed to path once every byte is written and the file is closed, so path
// is never seen half-written. False, with error set to the system's reason,
// when any step fails; the temporary file is removed then.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                    std::string& error);
