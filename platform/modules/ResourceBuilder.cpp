// Building resource module files from strings and binary resources.
#include "platform/emu/EmuResources.h"

#include "platform/kernel/internal/Machine.h"
#include "platform/modules/internal/ResourceImage.h"

namespace QvEmu {
namespace {

// Collects strings and raw resources in memory and turns them into one resource module image.
// Strings are grouped into bundles per language as they arrive; raw resources go into a list with
// their keys kept as text. Image() turns both into items for the image writer and leaves the
// collected data unchanged, so more can be added afterwards. Save() builds the image anew and
// writes it to a file.
constexpr WORD kStringType = 6; // RT_STRING

// A type or name argument kept as text: "#n" for an integer id.
std::u16string KeyText(const QvPlatform::CResourceKey& key)
{
    // ResourceKeyOf() turns this text back into the same key in Image(): id 300 is kept as "#300"
    // and read back as 300.
    if (key.id == 0)
        return key.name;
    return u"#" + QvPlatform::Utf8ToUtf16(std::to_string(key.id));
}

} // namespace

bool CResourceModuleBuilder::AddString(LANGID language, UINT id, std::u16string_view text)
{
    if (id > 0xFFFF || text.size() > 0xFFFF)
        return false;
    // Id 37 goes to bundle (37 >> 4) + 1 = 3 at position 37 & 15 = 5. The same id and language
    // again replaces the text.
    m_bundles[{language, static_cast<WORD>((id >> 4) + 1)}][id & 15] = text;
    return true;
}

bool CResourceModuleBuilder::AddResource(LPCWSTR type, LPCWSTR name, LANGID language,
                                         std::span<const std::byte> bytes)
{
    const auto typeKey = QvPlatform::ResourceKeyOf(type);
    const auto nameKey = QvPlatform::ResourceKeyOf(name);
    // String tables are refused, also when given as "#6", so a raw resource can't collide with a
    // bundle from AddString().
    if (!typeKey || !nameKey || typeKey->id == kStringType || bytes.size() > 0x7FFFFFFF)
        return false;
    m_resources.push_back({KeyText(*typeKey), KeyText(*nameKey), language,
                           std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())});
    return true;
}

std::string CResourceModuleBuilder::Image() const
{
    std::vector<QvPlatform::CResourceItem> items;
    for (const auto& [key, strings] : m_bundles) {
        QvPlatform::CResourceItem item;
        item.type.id = kStringType;
        item.name.id = key.second;
        item.language = key.first;
        for (const auto& text : strings) {
            // Low byte first: "Hi" becomes 02 00 48 00 69 00. An unused position becomes 00 00,
            // which keeps later strings in place.
            item.bytes += static_cast<char>(text.size() & 0xFF);
            item.bytes += static_cast<char>(text.size() >> 8);
            for (char16_t c : text) {
                item.bytes += static_cast<char>(c & 0xFF);
                item.bytes += static_cast<char>(c >> 8);
            }
        }
        items.push_back(std::move(item));
    }
    for (const auto& resource : m_resources) {
        QvPlatform::CResourceItem item;
        // The dereference relies on AddResource() having stored only keys that parsed.
        item.type = *QvPlatform::ResourceKeyOf(resource.type.c_str());
        item.name = *QvPlatform::ResourceKeyOf(resource.name.c_str());
        item.language = resource.language;
        item.bytes = resource.bytes;
        items.push_back(std::move(item));
    }
    return QvPlatform::WriteResourceImage(std::move(items));
}

bool CResourceModuleBuilder::Save(std::u16string_view windowsPath) const
{
    const auto host = QvPlatform::HostPathOf(windowsPath);
    return host && QvPlatform::WriteFileAtomically(*host, Image());
}

} // namespace QvEmu
