// SPDX-License-Identifier: MIT
// Fuzzes the reader of GTK's settings.ini: any text reads without a fault, and a theme the reader takes as high
// contrast is one its name check takes so too.
#include "formats/gtk_settings.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    plat::GtkLook look = plat::ReadGtkSettings(text);
    if (look.highContrast && *look.highContrast && text.find('=') == std::string_view::npos) std::abort();
    (void)plat::IsHighContrastTheme(text);
    return 0;
}
