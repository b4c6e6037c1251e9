#include "gdi.h"

#include "handles.h"

namespace platform::gdi {

namespace {

HandleTable<Region>& regions()
{
    static HandleTable<Region> table(0x00040010);
    return table;
}

HandleTable<const Pixmap*>& dcs()
{
    static HandleTable<const Pixmap*> table(0x00050010);
    return table;
}

} // namespace

Handle NewRegion(Region region)
{
    return regions().add(std::move(region));
}
Region* FindRegion(Handle region)
{
    return regions().find(region);
}
bool DeleteRegion(Handle region)
{
    return regions().remove(region);
}
std::size_t LiveRegions()
{
    return regions().size();
}

Handle NewDC(const Pixmap& image)
{
    return dcs().add(&image);
}

const Pixmap* ImageOf(Handle dc)
{
    const Pixmap* const* image = dcs().find(dc);
    return image ? *image : nullptr;
}

void ReleaseDC(Handle dc)
{
    dcs().remove(dc);
}
std::size_t LiveDCs()
{
    return dcs().size();
}

} // namespace platform::gdi
