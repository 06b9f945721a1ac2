// SPDX-License-Identifier: MIT
// Fuzzes the compiled-resource reader and what reads the resources it finds.
#include "formats/bmp.h"
#include "formats/dialog_template.h"
#include "gdi/icon.h"
#include "formats/menu_resource.h"
#include "formats/res_format.h"
#include "formats/wav.h"

#include <cstdlib>

// Parses the input once as a resource file, then hands each entry to the reader for its type, so
// those readers get their bytes as ParseRes cut them. Results are dropped: a run fails only
// through the abort below or a fault inside a reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plat;
    res::ResFile file = res::ParseRes(std::span<const uint8_t>(data, size));
    for (const res::ResEntry& e : file.entries) {
        // Every entry's bytes must lie inside the input.
        if (!e.data.empty() && (e.data.data() < data || e.data.data() + e.data.size() > data + size)) std::abort();
        // A type given by name has no ordinal to switch on. Only WAVE has a reader here, and the
        // continue also skips the name matching at the loop's end.
        if (!e.type.isOrdinal) {
            WavSound sound;
            if (e.type.name == u"WAVE") ParseWav(e.data, &sound);
            continue;
        }
        // The ordinals are the standard Win32 resource types, such as 2 for a bitmap and 5 for a
        // dialog.
        switch (e.type.ordinal) {
        case 2: DecodeDib(e.data); break;
        case 3:
            if (auto icon = DecodeIconImage(e.data)) (void)IconToArgb(*icon);
            break;
        case 4: ParseMenuResource(e.data); break;
        case 5:
            if (auto t = ParseDialogTemplate(e.data))
                for (const auto& item : t->items) (void)NameFieldAsWindowText(item.title);
            break;
        case 6:
            // A string-table block holds 16 strings, so indexes 0 to 15 cover it.
            for (unsigned i = 0; i < 16; ++i) res::StringInBlock(e.data, i);
            break;
        case 9: res::ParseAccelerators(e.data); break;
        case 10: ParseMenuBarResource(e.data); break;
        case 14: res::ParseGroupIcon(e.data); break;
        default: break;
        }
        (void)res::IdMatches(e.name, u"#110");
        (void)res::IdMatches(e.name, u"IDR_PUSH");
    }
    return 0;
}
