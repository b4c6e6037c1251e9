#include "gdi.h"

namespace platform::gdi {

HandleTable<Region>& Regions()
{
    static HandleTable<Region> table(0x00040010);
    return table;
}

HandleTable<const Pixmap*>& DeviceContexts()
{
    static HandleTable<const Pixmap*> table(0x00050010);
    return table;
}

Handle NewRegion(Region region)
{
    return Regions().add(std::move(region));
}
Region* FindRegion(Handle region)
{
    return Regions().find(region);
}
bool DeleteRegion(Handle region)
{
    return Regions().remove(region);
}

Handle NewDC(const Pixmap& image)
{
    return DeviceContexts().add(&image);
}

const Pixmap* ImageOf(Handle dc)
{
    const Pixmap* const* image = DeviceContexts().find(dc);
    return image ? *image : nullptr;
}

void ReleaseDC(Handle dc)
{
    DeviceContexts().remove(dc);
}

} // namespace platform::gdi
