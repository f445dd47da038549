// SPDX-License-Identifier: GPL-3.0-or-later
// Under ThreadSanitizer, loads its symbolizer as a test binary starts (each
// binary that links the test support compiles this file in). The sanitizer
// names the functions of every report to match them against tsan.supp, and
// the first time it does so in a process it reads the binary's debug
// information: 150-200 ms here, several times that on a loaded machine.
// libpulse's own races (suppressed) come up while the library connects, so
// that first look landed inside the library's 500 ms connect and failed it.
// Loaded here, a suppressed report costs a few milliseconds. Other builds
// have neither function, and nothing happens.
#include <cstddef>

extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, std::size_t size)
    __attribute__((weak));
extern "C" void __tsan_acquire(void* address) __attribute__((weak));

namespace {

void Here() {}

[[maybe_unused]] const bool kWarm = [] {
  if (!__tsan_acquire || !__sanitizer_symbolize_pc)
    return false;
  char name[256];
  __sanitizer_symbolize_pc(reinterpret_cast<void*>(&Here), "%F", name, sizeof name);
  return true;
}();

} // namespace
