// The data manager: forwards to the device model manager, the layout, constraint and resource
// handlers; sends "UsedPSMemory" to the PostScript core and resolves picture attributes.
#pragma once

#include "core/interfaces/IDataMgr.h"

namespace Qvpf {

// Puts one IDataMgr object in front of four collaborators: a device model manager, a constraint
// handler, a layout handler and a resource handler. Each is held as a plain pointer that starts
// null and is not released here, so the setters have to run before the calls that depend on them,
// and the collaborators have to outlive their use. Beyond the interface, the class turns picture
// attributes into a resource and an identifier, using the constraint handler for macros, and sends
// a memory size to the PostScript core through the user-interface helper.
class CDataMgr : public IDataMgr
{
public:
    // A new object is connected to nothing: the initializers at the end of the class set all the
    // pointers to null.
    CDataMgr() = default;
    // Deleting the copy operations also suppresses the implicit moves, so the object stays at one
    // address and callers share it by pointer or reference.
    CDataMgr(const CDataMgr&) = delete;
    CDataMgr& operator=(const CDataMgr&) = delete;
    // Plain pointers have no cleanup of their own, so this neither deletes a handler nor calls
    // Release on the core helper. Whoever supplied them remains responsible for them.
    ~CDataMgr() override = default;

    void SetDeviceModelMgr(IDeviceModelMgr* manager) override;
    void SetLayoutHandler(ILayoutHandler* handler) override;
    void SetCstHandler(ICstHandler* handler) override;
    void SetResourceHandler(IResourceHandler* handler) override;
    // The class has no field for this helper, the Uni helper, the device description or either
    // devmode part, so what these five setters receive is not kept in its own members.
    void SetCoreHelperPS(IPrintCoreHelperPS* helper) override;
    // The helper and the object handle arrive together because the methods of IPrintCoreUI2 take
    // the handle as their first argument. Replace both at once, never just one.
    void SetCoreUIHelper(IPrintCoreUI2* helper, POEMUIOBJ object) override;
    void SetCoreHelperUni(IPrintCoreHelperUni* helper) override;
    void SetDeviceDescription(const CDeviceDescription_PlugIn* description) override;
    void SetPublicDevmode(DEVMODEW* devmode) override;
    void SetPrivateDevmode(SettingsBlob privatePart) override;
    HRESULT GetCurrentOptionBytes(const std::string& keyword, BYTE* buffer, DWORD* size) override;
    HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) override;
    HRESULT GetCurrentOptionInt(const std::string& keyword, int32_t& value) override;
    // The option state checks accept only S_OK from this call, not just any success code, before
    // they use the option text.
    HRESULT GetSetting(const std::string& keyword, std::string& option) override;
    // Works on the devmode passed in, with its size, and hands back a pointer instead of filling a
    // string. The caller therefore holds no copy of its own and should take one if the text is
    // needed for longer.
    HRESULT GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize, const char* keyword,
                               const char** option) override;
    // Takes a writable devmode and an array with its count. Two further output pointers stand
    // beside the HRESULT, so the return value is not the only thing reported.
    HRESULT SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                               const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                               DWORD* pairsWritten, DWORD* result) override;
    HRESULT SetCurrentOptionBytes(const std::string& keyword, const BYTE* data,
                                  DWORD size) override;
    HRESULT SetCurrentOptionW(const std::string& keyword, const std::u16string& option) override;
    HRESULT SetCurrentOptionInt(const std::string& keyword, int32_t value) override;
    // The layout reset writes each default through this call and ignores the status, so one
    // refused option does not stop the remaining features from being reset.
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override;
    HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
    HRESULT SetCurrentOption(const char* keyword, const char* option, DWORD* result) override;
    // The four overloads differ in the option, a number or a text, and in the last argument, a
    // window or a message collector. Both last arguments are pointer types, so a bare nullptr
    // there is ambiguous and does not compile; cast it to the type that is meant.
    bool ChangeOption(const std::string& feature, int32_t option, ICstHandler* handler,
                      HWND owner) override;
    bool ChangeOption(const std::string& feature, int32_t option, ICstHandler* handler,
                      CCstMessageCreator* messages) override;
    bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler* handler,
                      HWND owner) override;
    bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler* handler,
                      CCstMessageCreator* messages) override;
    bool ChangeOptionQuiet(const std::string& feature, const std::string& option,
                           ICstHandler* handler) override;
    HRESULT GetFeatureNames(std::vector<std::string>& names) override;
    HRESULT GetFeatureNameList(std::list<std::string>& names) override;
    HRESULT GetFeatureList(const char* const** keywords, DWORD* count) override;
    // Passing 0 as the flag asks for the plain option list, which is what
    // IsCurrentOptionSelectable compares the current option with.
    HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                           DWORD optionFlag) override;
    HRESULT GetOptionNameList(const std::string& keyword, std::list<std::string>& names,
                              DWORD optionFlag) override;
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override;
    // The raw variants report a type, a pointer and a byte count in place of text. Nothing in the
    // signature promises a terminating null, so the count has to set the end of the data.
    HRESULT GetDescriptionValueRaw(const char* keyword, DWORD* type, const BYTE** data,
                                   DWORD* size) override;
    HRESULT GetDescriptionValues(const char* keyword, std::vector<std::string>& values) override;
    // The layout reset reads "DefaultOption" here and uses the first value. It also tests for an
    // empty list after S_OK, so do not take success as proof that a value is present.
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
    // The caller owns the snapshot. RestoreSettings takes it by const reference, so it remains
    // with the caller and can be used for more than one restore.
    [[nodiscard]] std::unique_ptr<SettingsSnapshot> SnapshotSettings() override;
    void RestoreSettings(const SettingsSnapshot& snapshot) override;
    bool SaveSettings(HANDLE printer, SettingsStoreKind storeKind) override;
    void LoadSettings(HANDLE printer, SettingsStoreKind storeKind, bool markLoaded,
                      bool reset) override;
    void SetPrinter(HANDLE printer) override;
    [[nodiscard]] HANDLE GetPrinter() const override;
    [[nodiscard]] bool IsSettingsLoaded() const override;
    HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) override;
    HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override;
    // Although the method is const, the devmode it returns is writable, so a caller with a const
    // reference can still change the settings in it.
    [[nodiscard]] DEVMODEW* GetPublicDevmode() const override;
    HRESULT GetDeviceFontNames(std::vector<std::string>& names) override;
    HRESULT GetFontSubstitutes(const std::string& deviceFont,
                               std::list<std::u16string>& substitutes) override;
    HRESULT GetDeviceFontAttribute(const std::string& deviceFont, const std::string& attribute,
                                   std::vector<std::string>& values) override;
    HRESULT GetDeviceFontAttributeRaw(const char* deviceFont, const char* attribute, DWORD* type,
                                      const BYTE** data, DWORD* size) override;
    bool EnumResourceDlls(std::list<std::string>& dlls) override;
    bool GetDefaultResourceDll(const std::string& kind, std::u16string& dlls) override;
    bool EnumTopLevels(const std::string& kind, std::list<std::string>& names) override;
    bool EnumTabs(const std::string& kind, std::list<std::string>& names) override;
    bool EnumLayoutAll(const std::string& name, std::list<std::string>& names, bool sort) override;
    // The layout reset passes false for the order and ignores the result, so a list left empty
    // simply ends that branch of its walk.
    bool EnumLayout(const std::string& name, std::list<std::string>& names,
                    bool documentOrder) override;
    bool GetResource(const std::string& name, const std::string& kind, std::u16string& dlls,
                     uint32_t& id) override;
    bool GetFeature(const std::string& name, std::string& feature) override;
    // The layout reset passes a fresh vector for each child and ignores the result, so names put
    // in the list before a failure would still be acted on.
    bool GetFeatures(const std::string& name, std::vector<std::string>& features) override;
    int32_t GetLayoutTypeID(const std::string& name) override;
    std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override;
    int32_t GetLayoutLevel(const std::string& name) override;
    bool CheckArrays(CCstFeaturesInfo& features) override;
    bool CollectFeatures(CCstFeaturesInfo** hidden) override;
    // Fills a list of entries that each carry an option key and a level. IsOptionMarked looks
    // there for the marked level and treats a false return as not marked.
    bool CheckArraysEx(const std::string& feature, CCstOptionsInfo& options) override;
    bool ResolveChangeQuiet(const std::string& feature, const std::string& option,
                            CWhyCstInfo& why) override;
    bool EvaluateEvent(const std::string& feature, const std::string& option,
                       CWhyCstInfo& why) override;
    bool ApplyChange(const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& finals) override;
    bool ApplyConstrainedChange(const std::string& feature, const std::string& option,
                                CFinalSolutionsInfo& finals) override;
    bool OnEvent() override;
    [[nodiscard]] int32_t GetConstraintAction(const std::string& feature) override;
    bool EvaluateMacro(const std::string& macro, const std::string& feature,
                       std::vector<std::string>& options) override;
    HMODULE FindModule(const std::u16string& dlls, UINT id, LPCWSTR type, LANGID language) override;
    void SetDirectory(const std::u16string& directory) override;
    // The Windows headers define LoadString as a macro for LoadStringA or LoadStringW. The
    // interface, this class and its callers must all see the same expansion, or the override and
    // the calls no longer match.
    bool LoadString(UINT id, std::u16string& text) override;
    bool LoadString(const CDeviceDescription_PlugIn* description, UINT id,
                    std::u16string& text) override;
    bool LoadStringFromDlls(const std::u16string& dlls, UINT id, std::u16string& text) override;
    // These four getters are const but return non-const pointers, so the handlers can be changed
    // through them. The caller gets no ownership.
    [[nodiscard]] IDeviceModelMgr* GetDeviceModelMgr() const override;
    [[nodiscard]] ICstHandler* GetCstHandler() const override;
    [[nodiscard]] ILayoutHandler* GetLayoutHandler() const override;
    [[nodiscard]] IResourceHandler* GetResourceHandler() const override;

    // The feature attribute's first two values as (resource, identifier), an identifier that
    // begins with '@' replaced by its macro's first value; appended to `values`.
    virtual HRESULT ResolveAttributeValue(const std::string& keyword, const std::string& attribute,
                                          std::vector<std::string>& values);
    // The option attribute's single value split at its first '=' as (resource, identifier), the
    // identifier resolved as above; E_FAIL unless there is exactly one value.
    virtual HRESULT ResolveIconValue(const std::string& keyword, const std::string& option,
                                     const std::string& attribute,
                                     std::vector<std::string>& values);
    // Sends ("%PSMemory", value) to the PostScript core's user-interface helper, keeping
    // conflicts; E_INVALIDARG for a value over 52 bytes (the 64-byte list cannot hold it), E_FAIL
    // without a helper; otherwise what SetOptions answers.
    virtual HRESULT FormatPSMemory(const std::string& value, DWORD* result);

protected:
    // The first value of an identifier macro from the constraint handler (the description's
    // macro evaluation when no handler is set); false (identifier kept) when it gives none.
    virtual bool EvaluateIdentifierMacro(std::string& identifier);

private:
    IDeviceModelMgr* m_manager = nullptr;
    // May remain null while identifier macros are evaluated, because EvaluateIdentifierMacro then
    // turns to the description's own macro evaluation.
    ICstHandler* m_cstHandler = nullptr;
    ILayoutHandler* m_layoutHandler = nullptr;
    IResourceHandler* m_resourceHandler = nullptr;
    // FormatPSMemory fails without this helper. Its limit of 52 bytes follows from the 64-byte
    // list: "%PSMemory" and its null take 10, the value and its null up to 53, and the null that
    // closes the list 1.
    IPrintCoreUI2* m_coreUI = nullptr;
    // Belongs to m_coreUI and is meaningful only together with it.
    POEMUIOBJ m_coreUIObject = nullptr;
};

} // namespace Qvpf
