// SPDX-License-Identifier: MIT
// Choosing the host backend once, from the list the build linked.
#include "backend.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

const Backend& ActiveBackend() {
    static const Backend* chosen = [] {
        for (const Backend* const* b = kBackends; *b; ++b)
            if (!(*b)->available || (*b)->available()) return *b;
        // The list always ends with a backend that works anywhere; without one the build itself is broken.
        std::fputs("pendrall: no host backend was built in\n", stderr);
        std::abort();
    }();
    return *chosen;
}

}  // namespace plat
