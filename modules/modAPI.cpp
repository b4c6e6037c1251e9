#include "modAPI.h"

#include <cmath>

using namespace platform;

namespace {

// Adds the row rectangle of one run. The first becomes the result itself;
// every later one is united into it and freed straight away.
void AddRun(HRGN& result, bool& haveResult, Long left, Long y, Long right)
{
    const HRGN row = CreateRectRgn(left, y, right, y + 1);
    if (!haveResult) {
        result = row;
        haveResult = true;
        return;
    }
    CombineRgn(result, result, row, RGN_OR);
    DeleteObject(row);
}

} // namespace

HRGN MakeShapeRegion(Form& form)
{
    const HDC hdc = form.hDC();
    const Long width = static_cast<Long>(std::lrint(form.ScaleWidth()));
    const Long height = static_cast<Long>(std::lrint(form.ScaleHeight()));

    // Whatever has the colour of the top-left corner is cut away.
    const COLORREF KeyColour = GetPixel(hdc, 0, 0);

    HRGN result = 0;
    bool haveResult = false;
    for (Long y = 0; y < height; ++y) {
        bool inRun = false;
        Long runStart = 0;
        for (Long x = 0; x < width; ++x) {
            const bool differs = GetPixel(hdc, x, y) != KeyColour;
            if (differs && !inRun) {
                inRun = true;
                runStart = x;
            } else if (!differs && inRun) {
                AddRun(result, haveResult, runStart, y, x);
                inRun = false;
            }
        }
        if (inRun)
            AddRun(result, haveResult, runStart, y, width);
    }
    return result;
}
