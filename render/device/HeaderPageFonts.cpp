// Header page fonts from the device data.
#include "render/device/HeaderPageFonts.h"

#include <memory>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/devicedata/DdFile.h"
#include "render/devicedata/DdObject.h"
#include "render/device/DeviceFonts.h"

namespace Qvpf {

namespace {

constexpr uint32_t kStoredBase = 6; // a font block's stored offsets count from here

// The font's block with its header read: the cursor points into the block it is kept with.
struct HeaderFontTables
{
    std::vector<uint8_t> block;
    FontHeaderCursor cursor;
};

} // namespace

bool LookupHeaderFont(RmPdev* pdev, int16_t fontKind, HeaderFont& font)
{
    if (pdev == nullptr || pdev->deviceData == nullptr)
        return false;
    DeviceData* data = pdev->deviceData.get();
    const auto id = static_cast<uint16_t>(
        GetInfoFieldValue(&data->ddd, kDdInfoFontKeys, 2, fontKind == 2 ? 1 : 0));
    std::unique_ptr<DdObject> object;
    if (id == 0 || ReadDdObjectByKey(true, &data->ddd, &data->cdd, kDdKindFont, id, object) != kDdOk)
        return false;
    auto* body = object != nullptr ? std::get_if<DdFontObject>(&object->body) : nullptr;
    if (body == nullptr || body->data.size() <= kStoredBase)
        return false;
    auto tables = std::make_shared<HeaderFontTables>();
    tables->block = std::move(body->data);
    if (ParseDeviceFontHeader(tables->block.data() + kStoredBase, &tables->cursor,
                              static_cast<uint32_t>(tables->block.size() - kStoredBase)) != 0)
        return false;
    font.id = id;
    font.width = [tables](uint16_t code) {
        const uint16_t v = LookupCharWidth(&tables->cursor, code);
        return v == 0xFFFF ? -1 : static_cast<int>(v);
    };
    return true;
}

} // namespace Qvpf
