// SPDX-License-Identifier: MIT
// The desktop's Xft.dpi resource as the X server's resource string gives it: a plain number within the screen's
// dpis counts, and anything odd (huge, infinite, not a number, signed, with a tail) says nothing, without
// overflowing a conversion on the way.
#include "x11/x11.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* resources;
    int dpi;
};

TEST(DesktopDpi, TakesPlainNumbersWithinTheScreensDpis) {
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"Xft.dpi:\t96", 96},
        {"Xft.dpi: 144 \n", 144},
        {"Xft.dpi:\t95.5\n", 96},
        {"Xft.dpi:\t191.4\n", 191},
        {"Xft.dpi:\t48\n", 48},
        {"Xft.dpi:\t960\n", 960},
        {"Xft.antialias:\t1\nXft.dpi:\t288\nXft.hinting:\t1\n", 288},
        {"Xcursor.size:\t24\nXft.dpi:\t120\n", 120},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::ParseXftDpi(c.resources), c.dpi) << c.resources;
}

TEST(DesktopDpi, IgnoresOddAndOutOfRangeValues) {
    const char* const odd[] = {
        "Xft.dpi:\t1e300\n", "Xft.dpi:\tinf\n", "Xft.dpi:\tnan\n", "Xft.dpi:\t-inf\n", "Xft.dpi:\t2147483647\n",
        "Xft.dpi:\t4294967296\n", "Xft.dpi:\t99999999999999999999999999999999\n", "Xft.dpi:\t-96\n",
        "Xft.dpi:\t+96\n", "Xft.dpi:\t0x60\n", "Xft.dpi:\t96abc\n", "Xft.dpi:\t96 120\n", "Xft.dpi:\t96.\n",
        "Xft.dpi:\t.5\n", "Xft.dpi:\t\n", "Xft.dpi:", "Xft.dpi:\t47\n", "Xft.dpi:\t961\n", "Xft.dpi:\t0\n",
        "Xft.dpi:\t1e2\n", "Xft.dpi:\t9.6e1\n", "", "Xft.hinting:\t1\n", "xft.dpi:\t96\n", "Xft.dpix:\t96\n",
    };
    for (const char* resources : odd) EXPECT_EQ(plat::ParseXftDpi(resources), 0) << resources;
    EXPECT_EQ(plat::ParseXftDpi(nullptr), 0);
    // A long run of digits, far past any int, stops growing rather than overflowing.
    EXPECT_EQ(plat::ParseXftDpi(("Xft.dpi:\t" + std::string(5000, '9') + "\n").c_str()), 0);
}

}  // namespace
