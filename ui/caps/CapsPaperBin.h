// The paper and input-bin lists that DeviceCapabilities answers, built from the device model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinSpool.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;
struct DmeRules;

// Capability indexes of these lists.
inline constexpr WORD kDcPapers = 2;
inline constexpr WORD kDcPaperSize = 3;
inline constexpr WORD kDcBins = 6;
inline constexpr WORD kDcBinNames = 12;
inline constexpr WORD kDcPaperNames = 16;

// Wide characters of one name slot, terminating NUL included.
inline constexpr size_t kPaperNameSlot = 64;
inline constexpr size_t kBinNameSlot = 24;

// The form number applications use for a size of their own.
inline constexpr uint32_t kUserPaperNumber = 256;
// The bin number of "choose the tray by the form".
inline constexpr uint16_t kFormSourceBin = 15;

// One paper of the list. Sizes in tenths of a millimetre.
struct CapsPaper
{
    uint32_t number = 0; // its low 16 bits are the DC_PAPERS value
    int32_t width = 0;
    int32_t length = 0;
    uint32_t formType = 0;
    std::string keyword; // the PaperSize option, or "SpecifySize"
    std::u16string formName;
    std::u16string displayName;

    friend bool operator==(const CapsPaper&, const CapsPaper&) = default;
};

// One system form as EnumFormsW level 1 gives it; size in thousandths of a millimetre.
struct CapsSystemForm
{
    std::u16string name;
    SIZEL size{};
};

// The spooler's forms of the printer in their order; empty when they cannot be read.
[[nodiscard]] std::vector<CapsSystemForm> ReadSystemForms(HANDLE printer);

// The option's "PaperDimension" in micrometres; false unless it is exactly two 32-bit values.
[[nodiscard]] bool ReadPaperDimension(IDeviceModelMgr& manager, const std::string& option,
                                      int32_t& width, int32_t& length);

// Copies the name with its NUL into a slot of `slot` wide characters, cut before the slot's
// last character without splitting a surrogate pair.
void CopyNameToSlot(const std::u16string& name, WCHAR* slot, size_t slotChars);

// The paper list of one handler: built once on first need and kept for the object's life. The
// manager and printer are not owned and must outlive the object.
class CDevCap_PaperCaps
{
public:
    CDevCap_PaperCaps(IDeviceModelMgr& manager, HANDLE printer, bool isPostScript);
    virtual ~CDevCap_PaperCaps() = default;
    CDevCap_PaperCaps(const CDevCap_PaperCaps&) = delete;
    CDevCap_PaperCaps& operator=(const CDevCap_PaperCaps&) = delete;

    [[nodiscard]] static bool Handles(WORD index);
    // Builds the list when it is empty; false when PaperSize has no options (nothing answered).
    [[nodiscard]] virtual bool LoadPapers();
    // The list, then the output when given (room for `result` items); result = entry count.
    [[nodiscard]] bool Compute(WORD index, void* output, DWORD& result);
    // Bytes of `count` items of the index; 0 for another index.
    [[nodiscard]] static DWORD GetItemBytes(WORD index, DWORD count);
    // Cache entry name of the index; empty for another index.
    [[nodiscard]] static std::string GetCacheName(WORD index);
    // True when a forced query must compute the list for the DEVMODE's own form.
    [[nodiscard]] virtual bool HasDevmodeForm(bool force) const;

    // Fills room for every entry; false for an index not of this group.
    bool FillOutput(WORD index, void* output) const;
    void FillPaperNumbers(void* output) const;
    void FillPaperNames(void* output) const;
    void FillPaperSizes(void* output) const;
    // Every entry's display name in the language (empty when it has none there), as the
    // long-time names of each listed language are stored.
    void LoadNamesOfLanguage(LANGID language);

    [[nodiscard]] const std::vector<CapsPaper>& Papers() const { return m_papers; }

protected:
    void AddPaperOptions(const std::vector<std::string>& options);
    // False when the option is left out.
    virtual bool AddPaperOption(const std::string& option);
    virtual void AddDevmodeForm();
    [[nodiscard]] virtual std::u16string GetOutputName(const CapsPaper& paper) const;

    static void ToTenthMillimetres(int32_t& width, int32_t& length);
    [[nodiscard]] bool GetFormName(const std::string& option, std::u16string& name) const;
    // Language 0: the user-interface language.
    [[nodiscard]] bool GetDisplayName(const std::string& option, LANGID language,
                                      std::u16string& name) const;
    // Tenths of a millimetre.
    [[nodiscard]] bool GetPaperDimension(const std::string& option, int32_t& width,
                                         int32_t& length) const;
    [[nodiscard]] bool GetFormId(const std::string& option, uint32_t& number) const;
    [[nodiscard]] bool GetFormType(const std::string& option, uint32_t& formType) const;

    IDeviceModelMgr& m_manager;
    std::vector<CapsPaper> m_papers;
    bool m_isPostScript = false;
    HANDLE m_printer = nullptr;
    std::vector<CapsSystemForm> m_systemForms;
};

class CDevCap_PaperCaps_Uni : public CDevCap_PaperCaps
{
public:
    CDevCap_PaperCaps_Uni(IDeviceModelMgr& manager, HANDLE printer);
};

// Reads the system forms when created; ends the list with the "SpecifySize" paper.
class CDevCap_PaperCaps_PS : public CDevCap_PaperCaps
{
public:
    CDevCap_PaperCaps_PS(IDeviceModelMgr& manager, HANDLE printer);

    // The first build fails when the "SpecifySize" paper cannot be made; the list stays, so a
    // later call succeeds with it.
    [[nodiscard]] bool LoadPapers() override;
    [[nodiscard]] bool HasDevmodeForm(bool) const override { return false; }

protected:
    bool AddPaperOption(const std::string& option) override;
    void AddDevmodeForm() override {}
    [[nodiscard]] std::u16string GetOutputName(const CapsPaper& paper) const override;
};

// One input bin of the list.
struct CapsBin
{
    std::string keyword;
    uint16_t number = 0; // the DC_BINS value
    std::u16string name;

    friend bool operator==(const CapsBin&, const CapsBin&) = default;
};

// A bin number of the description and the number applications see for it.
struct EmulationBinPair
{
    uint32_t first = 0;
    uint32_t second = 0;
};

// The flagged entries of the rules' bin table: 1 with a GlobalAlloc array the caller frees
// (none, count 0, when no entry is flagged); -1 for a null argument; -3 when memory is short.
[[nodiscard]] int32_t GetEmulationBinPairs(const DmeRules* rules, int32_t kind, DWORD* count,
                                           EmulationBinPair** pairs);

// The bin list of one handler (Unidrv only): built once and kept.
class CDevCap_InputBinCaps
{
public:
    explicit CDevCap_InputBinCaps(IDeviceModelMgr& manager);
    virtual ~CDevCap_InputBinCaps() = default;
    CDevCap_InputBinCaps(const CDevCap_InputBinCaps&) = delete;
    CDevCap_InputBinCaps& operator=(const CDevCap_InputBinCaps&) = delete;

    [[nodiscard]] static bool Handles(WORD index);
    // False when InputBin has no options.
    [[nodiscard]] bool LoadBins(LANGID language);
    [[nodiscard]] bool Compute(WORD index, void* output, DWORD& result);
    [[nodiscard]] static DWORD GetItemBytes(WORD index, DWORD count);
    [[nodiscard]] static std::string GetCacheName(WORD index);

    bool FillOutput(WORD index, void* output) const;
    void FillBinNumbers(void* output) const;
    void FillBinNames(void* output) const;
    // Every bin's name in the language; a bin without one there keeps its name.
    void LoadNamesOfLanguage(LANGID language);

    [[nodiscard]] const std::vector<CapsBin>& Bins() const { return m_bins; }

protected:
    void BuildBinList(const std::vector<std::string>& options, std::vector<CapsBin>& list,
                      LANGID language);

private:
    [[nodiscard]] std::vector<EmulationBinPair> EmulationPairs() const;
    void RemoveHiddenBins(std::vector<CapsBin>& list) const;

    IDeviceModelMgr& m_manager;

protected:
    std::vector<CapsBin> m_bins;
};

} // namespace Qvpf
