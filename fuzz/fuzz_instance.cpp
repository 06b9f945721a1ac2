// Fuzzes the single-instance socket's request reader: only the one fixed request is accepted.
#include "core/instance.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool accepted = plat::ParseInstanceRequest(std::span<const uint8_t>(data, size));
    bool exact = size == plat::kInstanceRequest.size() && std::memcmp(data, plat::kInstanceRequest.data(), size) == 0;
    if (accepted != exact) std::abort();
    return 0;
}
