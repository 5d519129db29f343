// One core driver's shared state: its description, its block layout in the DEVMODE, the font
// substitution table, injected failures and the call record.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/emu/EmuPrintCore.h"
#include "platform/printcore/internal/PrintCoreDescription.h"

namespace QvPlatform {

// The selections one DEVMODE holds: an option index per feature, a text per free-text feature.
struct CCoreSelections
{
    std::vector<uint16_t> options;
    std::vector<std::string> texts; // per feature; used by Text features only
};

// Where the block sits: its size word at this offset, the header this long.
struct CCoreBlockLayout
{
    uint32_t sizeWordOffset;
    uint32_t headerSize;
    uint32_t signature;
};

class CPrintCoreState
{
public:
    explicit CPrintCoreState(CCoreDescription description);

    [[nodiscard]] const CCoreDescription& Description() const { return m_description; }
    [[nodiscard]] QvEmu::EPrintCoreKind Kind() const { return m_description.kind; }
    [[nodiscard]] uint16_t BlockSize() const { return m_blockSize; }

    [[nodiscard]] CCoreSelections Defaults() const;
    // The selections of a DEVMODE; nothing when it does not hold this core's block within size.
    [[nodiscard]] std::optional<CCoreSelections> Read(const DEVMODEW* devmode, DWORD size) const;
    // False when the DEVMODE does not hold room for this core's block within size.
    [[nodiscard]] bool Write(DEVMODEW* devmode, DWORD size,
                             const CCoreSelections& selections) const;
    // Writes the block at the given place, which has BlockSize() bytes.
    void WriteBlock(BYTE* block, const CCoreSelections& selections) const;

    // Whether a text is a valid value of a free-text feature.
    [[nodiscard]] bool IsValidText(size_t feature, std::string_view text) const;

    // Font substitutions; a returned pointer stays valid until that entry changes.
    [[nodiscard]] std::optional<const char16_t*> FontSubstitution(std::u16string_view trueType);
    void SetFontSubstitution(std::u16string_view trueType, std::u16string_view device);

    // Failure injection and the call record.
    [[nodiscard]] std::optional<HRESULT> TakeFailure(QvEmu::EPrintCoreMethod method);
    void FailCalls(QvEmu::EPrintCoreMethod method, HRESULT result, uint32_t times);
    void ClearFailures();
    void Record(QvEmu::CPrintCoreCall call);
    [[nodiscard]] std::vector<QvEmu::CPrintCoreCall> Calls() const;
    void ClearCalls();

private:
    struct CFailure
    {
        HRESULT result;
        uint32_t remaining; // 0: until cleared
    };
    struct CNoCaseLess
    {
        bool operator()(const std::u16string& a, const std::u16string& b) const;
    };

    [[nodiscard]] const CCoreBlockLayout& Layout() const;
    [[nodiscard]] size_t TextSlotOffset(size_t feature) const;

    CCoreDescription m_description;
    uint16_t m_blockSize = 0;
    uint32_t m_stamp = 0;
    std::vector<size_t> m_textSlot; // per feature: its slot number, SIZE_MAX for none

    mutable std::mutex m_mutex;
    std::map<std::u16string, std::u16string, CNoCaseLess> m_fonts;
    std::map<QvEmu::EPrintCoreMethod, CFailure> m_failures;
    std::vector<QvEmu::CPrintCoreCall> m_calls;
};

} // namespace QvPlatform
