// Regions and device contexts. Both live in handle tables; a region is a
// QRegion, a device context points at a form's persistent image.
#include "../backend.h"
#include "../winapi.h"
#include "../handles.h"
#include "qtbackend.h"

namespace platform::backend {

namespace {
HandleTable<QRegion>& regions()
{
    // Built on the first call, so a handle can be made even while other static objects are still
    // being set up.
    static HandleTable<QRegion> table(0x00040010);
    return table;
}
HandleTable<const QImage*>& dcs()
{
    static HandleTable<const QImage*> table(0x00050010);
    return table;
}

int kindOf(const QRegion& r)
{
    // Tested first because an empty region has no rectangles and would otherwise count as complex.
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
} // namespace

COLORREF getPixel(HDC hdc, int x, int y)
{
    const QImage* const* image = dcs().find(hdc);
    // An unknown handle, a null image and a point outside the image all give CLR_INVALID.
    if (!image || !*image || !(*image)->valid(x, y))
        return CLR_INVALID;
    const QRgb p = (*image)->pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

HRGN createRectRgn(int left, int top, int right, int bottom)
{
    // Edges given in either order make the same rectangle, as the system does.
    const QRect rect = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                             QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
    // QRect's corners are inclusive, hence the -1 above: edges 10 and 4 cover pixels 4 to 9. Equal
    // edges give an invalid rectangle, which still gets a handle, to an empty region.
    return regions().add(rect.isValid() ? QRegion(rect) : QRegion());
}

int combineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    QRegion* d = regions().find(dest);
    const QRegion* a = regions().find(src1);
    // A copy ignores src2, so it need not be a valid handle.
    const QRegion* b = mode == RGN_COPY ? a : regions().find(src2);
    if (!d || !a || !b)
        return RGN_ERROR;
    // dest may also be a source, since each result is complete before it is assigned.
    switch (mode) {
    case RGN_AND: *d = a->intersected(*b); break;
    case RGN_OR: *d = a->united(*b); break;
    case RGN_XOR: *d = a->xored(*b); break;
    case RGN_DIFF: *d = a->subtracted(*b); break;
    case RGN_COPY: *d = *a; break;
    default: return RGN_ERROR;
    }
    return kindOf(*d);
}

bool deleteObject(Handle region)
{
    return regions().remove(region);
}

std::size_t liveRegions()
{
    return regions().size();
}

std::size_t liveDCs()
{
    return dcs().size();
}

} // namespace platform::backend

namespace platform::qt {

// Only the pointer is stored, so the image must stay at its address until unregisterDC.
HDC registerDC(const QImage* image) { return backend::dcs().add(image); }
void unregisterDC(HDC hdc) { backend::dcs().remove(hdc); }

const QImage* imageOfDC(HDC hdc)
{
    const QImage* const* image = backend::dcs().find(hdc);
    return image ? *image : nullptr;
}

// Points at the table's own region, so a later combineRgn into this handle shows through it.
const QRegion* regionFor(HRGN region) { return backend::regions().find(region); }


} // namespace platform::qt
