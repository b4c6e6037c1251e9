// A moment of the clock, and the clock drawn whole at that moment: what
// the window must show after any run of ticks that ends there.
#pragma once

#include "forms/frmMain.h"
#include "platform/testing.h"

#include <ostream>

struct Moment {
    int h, m, s;
    bool secondHand = true;
};

inline std::ostream& operator<<(std::ostream& out, const Moment& at)
{
    return out << at.h << ":" << at.m << ":" << at.s << (at.secondHand ? "" : " hidden");
}

// The moment drawn whole at scale, by a clock window made for the purpose,
// at the time the test fixed. The window goes with the form, without an
// Unload that would end the program.
inline platform::testing::Pixels DrawnWhole(const Moment& at, double scale = 1)
{
    MainForm whole;
    platform::Load(whole);
    whole.lnSecond.Visible = at.secondHand ? platform::True : platform::False;
    return platform::testing::Render(whole, scale);
}

// The pixels that differ between two pictures of the window, counted, or -1
// when their sizes differ. What a window system shows has no alpha, so only
// the colours count.
inline int Differing(const platform::testing::Pixels& a, const platform::testing::Pixels& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.argb.size(); ++i)
        n += (a.argb[i] | 0xFF000000u) != (b.argb[i] | 0xFF000000u);
    return n;
}

// The same for a screen the test keeps itself, whose pixels, alpha and all,
// are the window's own.
inline int Differing(platform::PixelView screen, const platform::testing::Pixels& drawn)
{
    if (screen.width != drawn.width || screen.height != drawn.height)
        return -1;
    int n = 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            n += screen.at(x, y) != drawn.at(x, y);
    return n;
}
