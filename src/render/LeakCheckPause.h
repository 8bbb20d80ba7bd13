#pragma once
// LeakCheckPause: in sanitizer builds, allocations made while one lives are not reported as
// leaks. The display's libraries (D-Bus, the GL driver) keep a few blocks for the life of the
// process and unload their code at exit, so the leak checker would blame them on us; the
// window wraps its opening in one. Nothing in other builds.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace vx::render {

struct LeakCheckPause {
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#else
    LeakCheckPause() {}
    ~LeakCheckPause() {}
#endif
    LeakCheckPause(const LeakCheckPause&) = delete;
    LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

}  // namespace vx::render
