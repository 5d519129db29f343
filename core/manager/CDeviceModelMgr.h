// The device model manager: the three device models of one printer context, one feature object
// per setting in a map by keyword, and the operations that read, write and query them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/config/DmeRules.h"
#include "core/description/DxdNodeRef.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CDeviceModelContainer.h"

namespace Qvpf {

class CCstHandler;
class CFeature;
class CFinalSolutionsInfo;
class ICstHandler;

// Holds the DEVMODE-emulation rules of the driver's .cfg file; the record is null when the file
// is missing or cannot be read.
class CDmeRulesHolder
{
public:
    explicit CDmeRulesHolder(CDmeRulesOwner rules) : m_rules(std::move(rules)) {}
    virtual ~CDmeRulesHolder() = default;
    [[nodiscard]] const DmeRules* Get() const { return m_rules.get(); }

private:
    CDmeRulesOwner m_rules;
};

// One manager per printer context, used on the thread that built it. The DEVMODEs, helpers,
// description and printer handle belong to the caller and must outlive the manager. Every
// operation is virtual so that the variant with data-item adapters overrides the load and the
// item operations without touching this class.
class CDeviceModelMgr : public IDeviceModelMgr
{
public:
    CDeviceModelMgr();
    CDeviceModelMgr(const CDeviceModelMgr&) = delete;
    CDeviceModelMgr& operator=(const CDeviceModelMgr&) = delete;
    ~CDeviceModelMgr() override;

    bool IsCustomPaperSize(const std::u16string& formName, int32_t* formFlags) override;
    void SetCoreHelperPS(IPrintCoreHelperPS* helper) override;
    void SetCoreHelperUni(IPrintCoreHelperUni* helper) override;
    void SetDeviceDescription(const CDeviceDescription_PlugIn* description) override;
    void SetPublicDevmode(DEVMODEW* devmode) override;
    void SetPrivateDevmode(SettingsBlob privatePart) override;
    // S_OK, or E_FAIL when the feature map cannot be built (no description, no core helper, or a
    // model that cannot list its features); a later call then tries again from nothing.
    HRESULT Initialize(InitMode mode) override;

    HRESULT GetCurrentOptionBytes(const std::string& keyword, BYTE* buffer, DWORD* size) override;
    HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) override;
    HRESULT GetCurrentOptionInt(const std::string& keyword, int32_t& value) override;
    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override;
    HRESULT GetCurrentOption(const char* keyword, const char** option) override;
    HRESULT GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize, const char* keyword,
                               const char** option) override;
    HRESULT SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                               const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                               DWORD* pairsWritten, DWORD* result) override;
    HRESULT SetCurrentOptionBytes(const std::string& keyword, const BYTE* data,
                                  DWORD size) override;
    HRESULT SetCurrentOptionW(const std::string& keyword, const std::u16string& option) override;
    HRESULT SetCurrentOptionInt(const std::string& keyword, int32_t value) override;
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override;
    HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
    HRESULT SetCurrentOption(const char* keyword, const char* option, DWORD* result) override;
    HRESULT SetOneOptionEx(DEVMODEW* devmode, DWORD devmodeSize, const char* keyword,
                           const char* option) override;

    HRESULT GetFeatureNames(std::vector<std::string>& names) override;
    HRESULT GetFeatureNameList(std::list<std::string>& names) override;
    HRESULT GetFeatureList(const char* const** keywords, DWORD* count) override;
    HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                           DWORD optionFlag) override;
    HRESULT GetOptionNameList(const std::string& keyword, std::list<std::string>& names,
                              DWORD optionFlag) override;
    HRESULT GetOptionList(const char* keyword, const char* const** options, DWORD* count,
                          DWORD optionFlag) override;

    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override;
    HRESULT GetDescriptionValueRaw(const char* keyword, DWORD* type, const BYTE** data,
                                   DWORD* size) override;
    HRESULT GetDescriptionValues(const char* keyword, std::vector<std::string>& values) override;
    HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                std::vector<std::string>& values) override;
    HRESULT GetFeatureAttributeRaw(const char* keyword, const char* attribute, DWORD* type,
                                   const BYTE** data, DWORD* size) override;
    HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                               const std::string& attribute,
                               std::vector<std::string>& values) override;
    HRESULT GetOptionAttributeRaw(const char* keyword, const char* option, const char* attribute,
                                  DWORD* type, const BYTE** data, DWORD* size, DWORD flag) override;
    int32_t GetFeatureTypeStr(const std::string& keyword) override;
    int32_t GetFeatureType(const char* keyword) override;
    uint8_t GetInputTypeStr(const std::string& keyword) override;
    uint8_t GetInputType(const char* keyword) override;
    uint32_t GetOptionIndexStr(const std::string& keyword, const std::string& option) override;
    uint32_t GetOptionIndex(const char* keyword, const char* option) override;
    bool GetDisplayNameStr(const std::string& keyword, std::u16string& name) override;
    HRESULT GetDisplayName(const char* keyword, const WCHAR** name) override;
    bool GetOptionDisplayNameStr(const std::string& keyword, const std::string& option,
                                 std::u16string& name, DWORD flag) override;
    HRESULT GetOptionDisplayName(const char* keyword, const char* option, const WCHAR** name,
                                 DWORD flag) override;

    [[nodiscard]] std::unique_ptr<SettingsSnapshot> SnapshotSettings() override;
    void RestoreSettings(const SettingsSnapshot& snapshot) override;
    bool SaveSettings(HANDLE printer, SettingsStoreKind storeKind) override;
    void LoadSettings(HANDLE printer, SettingsStoreKind storeKind, bool markLoaded,
                      bool reset) override;
    void SetPrinter(HANDLE printer) override;
    [[nodiscard]] HANDLE GetPrinter() const override { return m_printer; }
    [[nodiscard]] const CDeviceDescription_PlugIn* GetDeviceDescription() const override
    {
        return m_description;
    }
    [[nodiscard]] bool IsSettingsLoaded() const override { return m_settingsLoaded; }

    HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) override;
    HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override;
    [[nodiscard]] DEVMODEW* GetPublicDevmode() const override { return m_publicDevmode; }
    HRESULT GetDeviceFontNames(std::vector<std::string>& names) override;
    HRESULT GetFontSubstitutes(const std::string& deviceFont,
                               std::list<std::u16string>& substitutes) override;
    HRESULT GetDeviceFontAttribute(const std::string& deviceFont, const std::string& attribute,
                                   std::vector<std::string>& values) override;
    HRESULT GetDeviceFontAttributeRaw(const char* deviceFont, const char* attribute, DWORD* type,
                                      const BYTE** data, DWORD* size) override;

    [[nodiscard]] SettingsStoreKind GetLastStoreKind() const override { return m_lastStoreKind; }
    [[nodiscard]] InitMode GetInitMode() const override { return m_initMode; }
    [[nodiscard]] bool IsDevmodeEmulationOn() override;
    [[nodiscard]] CGmbInfo* GetGmbInfo() const override { return m_gmbInfo.get(); }
    [[nodiscard]] bool IsCustomizedDriver() const override { return m_customizedDriver; }

    // Re-binds helpers and DEVMODEs of a manager whose features exist; E_FAIL otherwise.
    virtual HRESULT Reinitialize(InitMode mode);
    // The devmode-emulation rules of the .cfg file of the printer the first successful Initialize
    // saw, read when first asked for; null before that Initialize.
    [[nodiscard]] virtual const CDmeRulesHolder* GetDmeRules() const;
    [[nodiscard]] virtual IPrintCoreHelperPS* GetCoreHelperPS() const { return m_helperPS; }
    [[nodiscard]] virtual IPrintCoreHelperUni* GetCoreHelperUni() const { return m_helperUni; }

    // Data items: this class has no adapters, so each answers as for an unknown item.
    HRESULT SetDdmItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                          int32_t value) override;
    HRESULT GetDdmItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                          int32_t* value) override;
    HRESULT SetDdmItemString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item, const char* text,
                             DWORD length) override;
    HRESULT GetDdmItemStringPtr(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                const WCHAR** text) override;
    HRESULT GetDdmItemStringBuf(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item, char* buffer,
                                DWORD* length) override;
    HRESULT SetDdmItemFontW(DdmItemId item, const LOGFONTW& font) override;
    HRESULT SetDdmItemFontA(DdmItemId item, const LOGFONTA& font) override;
    HRESULT GetDdmItemFontW(DdmItemId item, LOGFONTW* font) override;
    HRESULT GetDdmItemFontA(DdmItemId item, LOGFONTA* font) override;
    void GetDdmItemList(std::vector<DdmItemId>& items) override;
    uint32_t GetDdmItemSize(DdmItemId item, DdmValueType* type) override;
    bool GetDdmItemValues(DdmItemId item, std::vector<int32_t>& values) override;

    // At document start: loads store kind 4, applies the output-bin rule's one solution and the
    // solutions of the print-start event. False when the output-bin rule is ambiguous (two or
    // more solutions: none is applied) or the handler cannot be built.
    virtual bool LoadAndResolve();
    // Builds the owned constraint handler over the printer's description when there is none, then
    // evaluates every rule for the current settings. False without a printer, a description for
    // it or a handler.
    bool CreateCstHandler() override;
    // Moves the constraint handler, with the description it reads, to `other` and rebinds it
    // there; false (nothing moved) when this manager holds none.
    bool HandOverCstHandler(CDeviceModelMgr& other);
    [[nodiscard]] bool HasCstHandler() const { return m_cstHandler != nullptr; }
    bool IsFeatureEnabled(const std::string& keyword) override;
    bool IsFeatureHidden(const std::string& keyword) override;
    bool EvaluateConstraintMacro(const std::string& macro, const std::string& feature,
                                 std::vector<std::string>& values) override;
    virtual void SetPublicPaperSize(int16_t paperSize, uint32_t flag);
    virtual void GetPublicPaperSize(int16_t* paperSize, uint32_t* flag) const;
    [[nodiscard]] virtual bool HasPendingChanges() const { return false; }
    // The output-bin rule, the perfect-binding reset and the print-start event; the event's
    // solutions go into `finals`. False as LoadAndResolve.
    virtual bool PrepareForPrinting(CFinalSolutionsInfo& finals);
    // Sets every solution in order; refused writes are skipped (the print-start event lists its
    // own pseudo-setting). True.
    virtual bool ApplySolutions(const CFinalSolutionsInfo& finals);
    virtual void SetLastStoreKind(SettingsStoreKind storeKind) { m_lastStoreKind = storeKind; }
    // A text beginning with '@' becomes the first value of that constraint macro; false (text
    // unchanged) when the macro does not evaluate.
    virtual bool EvaluateMacroValue(std::string& text);
    virtual void AddPublicModelFeatures();
    virtual void ResetFeaturesForStoreKind(SettingsStoreKind storeKind, bool reset);
    virtual void OnSettingsLoaded(SettingsStoreKind storeKind, bool reset);
    virtual void ResetAllCustomizedFeatures();
    virtual void ResetTemporaryFeatures();
    virtual void ResetIfCustomizedDefault(const std::string& keyword);
    virtual void ResetToDefault(const char* keyword);

    // The feature under the keyword (exact match); null when there is none.
    [[nodiscard]] CFeature* FindFeature(const char* keyword) const;
    // Description features first, in description order; then the unclaimed core keywords.
    [[nodiscard]] uint32_t DescriptionFeatureCount() const { return m_descriptionFeatureCount; }

    // The class the factory assigns to a description feature keyword.
    [[nodiscard]] static std::string_view FeatureClassOf(std::string_view keyword, bool unidrvCore);

protected:
    [[nodiscard]] CDeviceModelContainer& Container() { return m_container; }
    [[nodiscard]] CDeviceModel* Model(int32_t index) const { return m_container.GetModel(index); }
    [[nodiscard]] bool IsInitialized() const { return m_initialized; }

    virtual bool BuildFeatureMap();
    // The output-bin rule over the handler, as PrepareForPrinting runs it; null when memory is
    // exhausted.
    [[nodiscard]] virtual std::unique_ptr<ICstHandler> CreateOutputBinCheck(ICstHandler& handler);
    // Creates the feature object for one description entry; null to skip it.
    virtual std::unique_ptr<CFeature> CreateFeature(const char* keyword, const DxdNodeRef& entry);

    // What a feature is made from on its first look-up: a description entry (with the core
    // feature its map names, or null), a core driver keyword, a public-model name or one of the
    // system features.
    enum class EFeatureSource : uint8_t
    {
        Description,
        CoreDriver,
        PublicModel,
        OSType,
        CPUType,
        PluginType
    };
    // Adds a maker of the keyword's feature. The keyword's first maker that builds one makes it;
    // the later ones stand by in case a build fails.
    void AddFeatureMaker(const char* keyword, EFeatureSource source, const DxdNodeRef& entry = {},
                         const char* mapped = nullptr);

private:
    // Only with the PostScript core, once initialised: unknown keywords go to the core driver.
    [[nodiscard]] CDeviceModel* PostScriptFallback() const;
    // Keeps the entries whose map (if any) names a core feature, with each one's map text
    // (null: none) in `mapped`, in step.
    void MatchMappedFeatures(std::vector<DxdNodeRef>& entries, std::vector<const char*>& mapped,
                             const char* const* coreNames, DWORD coreCount,
                             std::vector<bool>& claimed);
    void CollectCoreDriverKeywords(const char* const* coreNames, DWORD coreCount,
                                   const std::vector<bool>& claimed);
    HRESULT AppendCodeRangeStrings(CDDAttribute& block, const std::string& attribute,
                                   std::vector<std::string>& values);
    void DetectCustomizedDriver();
    // The handler without its evaluation; false when it cannot be built.
    bool EnsureCstHandler();

    SettingsStoreKind m_lastStoreKind = 10;
    HANDLE m_printer = nullptr;
    bool m_settingsLoaded = false;
    DEVMODEW* m_publicDevmode = nullptr;
    IPrintCoreHelperPS* m_helperPS = nullptr;
    IPrintCoreHelperUni* m_helperUni = nullptr;
    const CDeviceDescription_PlugIn* m_description = nullptr;
    SettingsBlob m_privatePart;
    CDeviceModelContainer m_container;
    // Looked up by the callers' own texts, without a string made for each.
    struct CKeywordHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view keyword) const
        {
            return std::hash<std::string_view>{}(keyword);
        }
    };
    static constexpr uint32_t kNoMaker = UINT32_MAX;
    // A keyword's feature, made on its first look-up: most of a job reads few of them.
    struct CFeatureSlot
    {
        std::unique_ptr<CFeature> feature;
        uint32_t firstMaker = kNoMaker;
        uint32_t madeBy = kNoMaker;
        bool tried = false;  // made, or every maker failed
        bool making = false; // a look-up from within its own build finds nothing
    };
    // Keyed by the keywords' own texts, which the keyword list already holds for the manager's
    // lifetime; each ends in a zero.
    using FeatureMap =
        std::unordered_map<std::string_view, CFeatureSlot, CKeywordHash, std::equal_to<>>;
    struct CFeatureMaker
    {
        FeatureMap::value_type* slot;
        EFeatureSource source;
        DxdNodeRef entry;
        const char* mapped;
        uint32_t next; // the keyword's next maker
    };
    // The slot's feature, made now if it has not been; null when no maker builds one.
    CFeature* MadeFeature(FeatureMap::value_type& slot) const;
    [[nodiscard]] std::unique_ptr<CFeature> MakeFeature(const char* keyword,
                                                        const CFeatureMaker& maker);
    // Every feature, in the order of the makers that built them, each made now if it was not.
    [[nodiscard]] std::vector<CFeature*> AllFeatures() const;

    mutable FeatureMap m_features;
    std::vector<CFeatureMaker> m_featureMakers; // in the order they were added
    std::vector<const char*> m_keywordList;
    std::deque<std::string> m_coreKeywords; // stable storage behind the keyword list's tail
    uint32_t m_descriptionFeatureCount = 0;
    // The handler reads the description the singleton held when it was built; holding it keeps
    // it alive across a reload.
    std::shared_ptr<const CDeviceDescription_PlugIn> m_cstDescription;
    std::unique_ptr<CCstHandler> m_cstHandler;
    int16_t m_publicPaperSize = 0;
    uint32_t m_publicPaperSizeFlag = 0;
    std::unique_ptr<CGmbInfo> m_gmbInfo;
    // Read on first use: a render set-up never applies them, and parsing the .cfg file was a
    // good part of its cost.
    mutable std::unique_ptr<CDmeRulesHolder> m_dmeRules;
    HANDLE m_dmeRulesPrinter = nullptr;
    bool m_dmeRulesDue = false;
    InitMode m_initMode = kInitModeRender;
    bool m_initialized = false;
    bool m_customizedDriver = false;
};

} // namespace Qvpf
