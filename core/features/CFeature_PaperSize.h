// The `PaperSize` feature: the description's paper sizes matched to the spooler's forms, the
// users' custom forms and the free custom size, with their dimensions and imageable areas.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/features/CFeature_PaperSize_Common.h"
#include "core/model/CForm.h"
#include "core/util/PaperUnits.h"

namespace Qvpf {

class CDeviceModel;

// FormEntry::kind of the feature's own entries (1 and 2 are the custom forms' kinds).
inline constexpr uint32_t kFormKindDescription = 0;
inline constexpr uint32_t kFormKindCustomSize = 3;

// The option of the free custom size.
inline constexpr char kSpecifySize[] = "SpecifySize";

// DEVMODE field bits written here.
inline constexpr DWORD kDmPaperSizeBit = 0x2;
inline constexpr DWORD kDmPaperSizeFields = 0xE; // paper size, length and width
inline constexpr DWORD kDmFormNameBit = 0x10000;
inline constexpr DWORD kDmFormFields = 0x1000C; // paper length and width, form name

// Selector bits of GetOptions (0 means all of 1 to 16).
inline constexpr DWORD kPaperListDescription = 0x1;
inline constexpr DWORD kPaperListCustomSize = 0x2;
inline constexpr DWORD kPaperListCommon = 0x4;
inline constexpr DWORD kPaperListLocal = 0x8;
inline constexpr DWORD kPaperListOtherSpooler = 0x10;
inline constexpr DWORD kPaperListNoMacroFilter = 0x20;

// The languages the size list is made for, in the order tried after the user's own.
inline constexpr LANGID kPaperSizeLanguages[] = {1033, 1028, 1042, 1054, 1066, 2052, 1057};

// Abstract: the core-driver variants fill in what depends on the core. Lengths in micrometres.
// The size list is built once (while empty) and does not follow the forms database; the
// custom-form list is rebuilt at every GetOptions. Typed answers point into the feature and stay
// valid until the next call on it.
class CFeature_PaperSize : public CFeature_PaperSize_Common
{
public:
    CFeature_PaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                       const char* keyword, const DxdNodeRef& entry);
    ~CFeature_PaperSize() override;

    HRESULT GetOptions(const char* const** names, DWORD* count) override;
    // Never fails: groups whose inputs cannot be read add nothing.
    HRESULT GetOptions(const char* const** names, DWORD* count, DWORD selector) override;
    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID language) override;
    // Looks only at the size list as it stands; "CUSTOMSIZE" and the empty name are no custom
    // value.
    bool IsCustomValue(const std::u16string& formName, int32_t* formFlags) override;
    HRESULT LoadCurrentOption(const char** option) override;
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override;
    // Looks at the first pair only; E_FAIL for an option no entry has.
    HRESULT StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                 DWORD* pairsWritten, DWORD* result) override;
    HRESULT StoreCurrentOption(const char* option, DWORD* result) override;

    virtual HRESULT SetCustomSizeInCore(DEVMODEW* devmode, DWORD devmodeSize, int32_t width,
                                        int32_t length, DWORD* result) = 0;
    virtual HRESULT GetSizeDimensions(const char* option, int32_t& width, int32_t& length) = 0;
    virtual bool GetSizeDisplayName(const char* option, std::u16string& name, LANGID language) = 0;
    // The option's `*dmPaperSize:`; 0 when missing.
    virtual uint32_t GetDmPaperSizeNumber(const char* option);
    // The position of the option's spooler form; count when there is none.
    virtual DWORD FindFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count);
    virtual FormEntry* FindSelectedFormEntry(const DEVMODEW* devmode, DWORD devmodeSize);
    virtual std::u16string GetSelectedFormName(const DEVMODEW* devmode, DWORD devmodeSize);
    virtual bool IsSelectedFormLocal();
    virtual HRESULT GetCoreCurrentOption(const DEVMODEW* devmode, DWORD devmodeSize,
                                         const char** option);
    static void FlipImageableArea(PaperArea& area) { area = FlipArea(area); }
    virtual bool IsOversizedPaperHidden();
    static int32_t ToPoints(int32_t value, int32_t unitsPerMm, bool round)
    {
        return UnitsToPoints(value, unitsPerMm, round);
    }
    static int32_t FromPoints(int32_t points, int32_t unitsPerMm, bool round)
    {
        return PointsToUnits(points, unitsPerMm, round);
    }
    // The public DEVMODE's dmPaperSize; 0 when it cannot be read.
    virtual int32_t GetDevmodePaperNumber(const DEVMODEW* devmode, DWORD devmodeSize);
    // Tenths of a millimetre.
    virtual HRESULT GetDevmodePaperLength(const DEVMODEW* devmode, DWORD devmodeSize,
                                          int32_t& length);
    virtual HRESULT GetDevmodePaperWidth(const DEVMODEW* devmode, DWORD devmodeSize,
                                         int32_t& width);
    // The attached DEVMODE's form name, at most 255 characters.
    virtual HRESULT GetDevmodeFormName(std::u16string& name);
    virtual bool PrepareCustomSize();
    virtual bool LoadCustomSize();
    virtual bool ComputeCustomSizeArea() = 0;
    virtual bool ComputeCustomFormArea(FormEntry& entry);
    virtual bool ComputeSizeArea(FormEntry& entry);
    virtual bool ApplyNoMargins(FormEntry& entry);
    virtual bool ApplySpecifiedMargins(FormEntry& entry);
    virtual bool GetDevmodeCustomSize(int32_t& width, int32_t& length);
    virtual bool GetCustomPageSize(int32_t& width, int32_t& length);
    // Always 0.
    virtual HRESULT SetDevmodeCustomSize(DEVMODEW* devmode, DWORD devmodeSize, int32_t width,
                                         int32_t length);
    [[nodiscard]] virtual uint32_t GetUserPaperNumber() const { return kLocalFormNumber; }
    [[nodiscard]] virtual uint32_t GetCoreCustomPaperNumber() const = 0;

    void RefreshCustomForms(bool force);
    // Language 0 is the user's.
    FormEntry* FindEntry(const std::string& key, LANGID language);
    FormEntry* FindEntryByFormName(const std::u16string& formName, bool local);
    FormEntry* FindEntryForDevmode(const DEVMODEW* devmode, DWORD devmodeSize);

    [[nodiscard]] const std::vector<FormEntry>& SizeList() const { return m_sizes; }
    [[nodiscard]] const std::vector<FormEntry>& CustomFormList() const { return m_customForms; }
    [[nodiscard]] int32_t CustomWidth() const { return m_customWidth; }
    [[nodiscard]] int32_t CustomLength() const { return m_customLength; }
    [[nodiscard]] const PaperArea& CustomArea() const { return m_customArea; }

protected:
    // The process's forms manager bound to this feature's manager; null without a manager.
    virtual CForm* GetFormsManager();
    // The user's language, then the table's languages other than it.
    [[nodiscard]] static std::vector<LANGID> LanguageOrder();
    [[nodiscard]] CDeviceModel* PublicModel() const;
    // A public DEVMODE model field as decimal text, written with the model's own write.
    HRESULT SetPublicField(DEVMODEW* devmode, DWORD devmodeSize, const char* field, int32_t value);

    int32_t m_customWidth = 0;
    int32_t m_customLength = 0;
    PaperArea m_customArea = {};

private:
    // The description's sizes in the user's language, or in every language of LanguageOrder().
    void BuildSizeList(bool allLanguages);
    // Builds the list when it is empty, or has the user's names only and all are wanted.
    void EnsureSizeList(bool allLanguages);
    // Adds the other languages to a list that has the user's names only.
    void CompleteSizeList();
    // What a DEVMODE with DM_PAPERSIZE says of its paper; the size is read on first need.
    struct DevmodePaper
    {
        const DEVMODEW* devmode = nullptr;
        DWORD devmodeSize = 0;
        int32_t number = 0;
        bool sizeRead = false;
        bool sizeKnown = false; // both the paper length and width could be read
        int32_t length = 0;     // tenths of a millimetre
        int32_t width = 0;
    };
    [[nodiscard]] bool MatchesDevmode(const FormEntry& entry, DevmodePaper& paper);
    // The custom-size limits, micrometres.
    struct SizeLimits
    {
        int32_t maxWidth = 0;
        int32_t minWidth = 0;
        int32_t maxLength = 0;
        int32_t minLength = 0;
    };
    // `limits` holds the limits once read (empty inside when they cannot be read).
    void AppendLimitedGroup(uint32_t kind, bool otherForms,
                            std::optional<std::optional<SizeLimits>>& limits);
    [[nodiscard]] bool ArePaperTypesShown();
    HRESULT AnswerText(const std::u16string& text, DWORD* type, const BYTE** data, DWORD* size);
    HRESULT AnswerPrintableAttribute(const char* option, const char* name, DWORD* type,
                                     const BYTE** data, DWORD* size, LANGID language);

    bool m_setHere = false;
    std::vector<FormEntry> m_customForms;
    std::optional<uint64_t> m_customFormsAt; // the forms manager's change count when listed
    bool m_customFormsEmulated = false;      // and whether DEVMODE emulation was on
    std::vector<FormEntry> m_sizes;
    enum class ESizeLanguages { None, User, All };
    ESizeLanguages m_sizesBuilt = ESizeLanguages::None;
    // The size list's form names with the flags of the first entry of each; the lists ask it
    // for every custom form.
    std::unordered_map<std::u16string, uint32_t> m_sizeFormNames;
    // Where each key's entries stand in the size list, in list order.
    std::unordered_map<std::string, std::vector<size_t>> m_sizePositions;
    bool m_paperTypeShown = true;
    bool m_paperTypeKnown = false;
    std::vector<const char*> m_options;
    std::vector<std::string> m_optionKeys; // behind m_options
    // Answers handed out by address.
    std::string m_currentOption;
    std::u16string m_textAnswer;
    int32_t m_sizeAnswer[2] = {};
    PaperArea m_areaAnswer = {};
    DWORD m_numberAnswer = 0;
    int32_t m_kindAnswer = 0;
};

// The custom-size limits in micrometres: the first `*MaxValue:` and `*MinValue:` of
// `CustomPageLength` and `CustomPageWidth` times 100; false at the first that cannot be read.
// Minimum and maximum are not compared.
[[nodiscard]] bool GetCustomSizeLimits(IDeviceModelMgr* manager, int32_t& maxWidth,
                                       int32_t& minWidth, int32_t& maxLength, int32_t& minLength);

// ORs the bits into the public DEVMODE's dmFields (set) or clears them; E_FAIL without a public
// model or when the field cannot be read.
HRESULT ModifyDevmodeFields(CDeviceModel* publicModel, DEVMODEW* devmode, DWORD devmodeSize,
                            DWORD bits, bool set);

} // namespace Qvpf
