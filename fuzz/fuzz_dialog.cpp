// SPDX-License-Identifier: MIT
// Fuzzes the dialog-template and menu-template readers, and the menu bar's data resource.
#include "formats/dialog_template.h"
#include "formats/menu_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    if (auto t = plat::ParseDialogTemplate(bytes))
        for (const auto& item : t->items) (void)plat::NameFieldAsWindowText(item.title);
    plat::ParseMenuResource(bytes);
    plat::ParseMenuBarResource(bytes);
    return 0;
}
