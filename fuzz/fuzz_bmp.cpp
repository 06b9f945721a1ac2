// Fuzzes the BMP readers: whole files, bare DIBs and icon images.
#include "core/bmp.h"
#include "core/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    plat::DecodeBmpFile(bytes);
    plat::DecodeDib(bytes);
    if (auto icon = plat::DecodeIconImage(bytes)) (void)plat::IconToArgb(*icon);
    return 0;
}
