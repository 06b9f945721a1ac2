// Pixel surfaces: the one primitive every drawing operation ends in.
#include "surface.h"

namespace plat {

void FillSurface(Surface& s, RECT r, uint32_t pixel) {
    r = RectIntersect(r, RECT{0, 0, s.width, s.height});
    for (int y = r.top; y < r.bottom; ++y) std::fill(s.row(y) + r.left, s.row(y) + r.right, pixel);
}

}  // namespace plat
