// Fuzzes the compiled-resource reader and what reads the resources it finds.
#include "core/bmp.h"
#include "core/dialog_template.h"
#include "core/icon.h"
#include "core/menu_resource.h"
#include "core/res_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plat;
    res::ResFile file = res::ParseRes(std::span<const uint8_t>(data, size));
    for (const res::ResEntry& e : file.entries) {
        if (!e.type.isOrdinal) continue;
        switch (e.type.ordinal) {
        case 2: DecodeDib(e.data); break;
        case 3: DecodeIconImage(e.data); break;
        case 4: ParseMenuResource(e.data); break;
        case 5: ParseDialogTemplate(e.data); break;
        case 6:
            for (unsigned i = 0; i < 16; ++i) res::StringInBlock(e.data, i);
            break;
        case 9: res::ParseAccelerators(e.data); break;
        default: break;
        }
    }
    return 0;
}
