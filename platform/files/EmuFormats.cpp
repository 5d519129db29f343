// The stored formats read and written again through the machinery the layer uses for them.
#include "platform/emu/EmuFormats.h"

#include "platform/files/internal/IniFile.h"
#include "platform/registry/internal/Hive.h"

namespace QvEmu {

// Parse hands over the root key together with the next id, and Serialize takes both, so the id
// counter goes through with the tree. Bytes that Parse refuses give nothing.
std::optional<std::string> ReparseHiveFile(std::string_view bytes)
{
    QvPlatform::CHiveKey root;
    uint64_t nextId = 0;
    if (!QvPlatform::CHive::Parse(bytes, root, nextId))
        return std::nullopt;
    return QvPlatform::CHive::Serialize(root, nextId);
}

std::string ReparseIniText(std::string_view bytes)
{
    QvPlatform::CIniFile ini = QvPlatform::CIniFile::Parse(bytes);
    const std::vector<std::u16string> sections = ini.SectionNames();
    for (const auto& section : sections) {
        (void)ini.SectionLines(section);
        // The values are dropped; the point is to run each lookup once.
        for (const auto& key : ini.KeyNames(section).value_or(std::vector<std::u16string>()))
            (void)ini.Value(section, key);
    }
    // Sets a value just read to itself, which takes SetValue through a key already there. A text
    // without sections skips this.
    if (!sections.empty()) {
        const auto keys = ini.KeyNames(sections.front()).value_or(std::vector<std::u16string>());
        if (!keys.empty())
            if (const auto value = ini.Value(sections.front(), keys.front()))
                ini.SetValue(sections.front(), keys.front(), *value);
    }
    ini.SetValue(u"Qvpf", u"k", u"v");
    return ini.Serialize();
}

} // namespace QvEmu
