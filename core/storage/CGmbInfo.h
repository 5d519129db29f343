// The settings block of the document-security marking feature: opaque bytes kept with their size
// in printer data, in the printer's per-user key or in the document-property INI file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

// Where the block is loaded from and saved to. Other values load and save nothing (and succeed).
enum class EGmbLocation : int32_t
{
    PrinterData = 1, // sub key "GMBInfo" of "PrinterDriverData"
    PerUser = 2,     // sub key "GMBInfo" of the per-user key; loads fall back to printer data
    DocPropIni = 3,  // section "GMBInfo" of the document-property INI file; loads fall back to
                     // PerUser
    DocPropIniLoadOnly = 4, // loads as DocPropIni; saves nothing
};

// Only the marking library understands the block; it is stored exactly as handed in.
class CGmbInfo
{
public:
    // Gives the current option of the feature "DocPropFileName" (the document-property INI file);
    // false or an empty text when there is none. The device model manager supplies it; a null
    // reader means there is never a file name.
    using DocPropFileNameReader = std::function<bool(std::u16string& fileName)>;

    explicit CGmbInfo(DocPropFileNameReader docPropFileName = nullptr);
    CGmbInfo(const CGmbInfo&) = delete;
    CGmbInfo& operator=(const CGmbInfo&) = delete;
    virtual ~CGmbInfo();

    // Empties the block, then reads it from the location. True when a block was read (its size
    // value and its bytes agreeing exactly), or for a location that stores nothing; false leaves
    // the block empty. When the INI file has a usable size but its block cannot be read (missing,
    // of another size, bad checksum), the per-user copy is read instead, as for a missing file.
    virtual bool Load(HANDLE printer, EGmbLocation location);
    // Writes nothing and succeeds until SetBlock was called; then writes the size and the block to
    // the location, true when both writes succeed. The INI location fails for no file name or a
    // named pipe.
    virtual bool Save(HANDLE printer, EGmbLocation location);
    virtual const std::vector<BYTE>& GetBlock() const;
    // Replaces the block; from now on Save writes it.
    virtual void SetBlock(std::vector<BYTE> block);

private:
    [[nodiscard]] bool LoadFromPrinterData();
    [[nodiscard]] bool LoadFromUser();
    [[nodiscard]] bool LoadFromIni();
    [[nodiscard]] bool SaveToPrinterData();
    [[nodiscard]] bool SaveToUser();
    [[nodiscard]] bool SaveToIni();
    // The INI file's path; false when there is none or it is a named pipe.
    [[nodiscard]] bool GetIniPath(std::u16string& path) const;

    HANDLE m_printer = nullptr; // of the last Load or Save; not owned
    DocPropFileNameReader m_docPropFileName;
    std::vector<BYTE> m_block; // its size is the stored size
    bool m_blockSet = false;
};

} // namespace Qvpf
