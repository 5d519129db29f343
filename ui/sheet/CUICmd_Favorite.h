// Named saved settings ("favorites") of a printer, kept per user below the printer's key in
// "Favorite": one sub key per entry, named by the hex form of its name and kind suffix, holding
// its position, identifier, comment and the feature values that differ from their defaults.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "ui/sheet/RestoreDefaults.h"

namespace Qvpf {

class IDataMgr;

class CUICmd_Favorite : public CUICmd_DefaultBase
{
public:
    // Brings the store up to date with the description's predefined entries, or creates it.
    explicit CUICmd_Favorite(IDataMgr* data);
    ~CUICmd_Favorite() override = default;

    int64_t Execute() override { return 0; }
    // "Booklet" is kept with the stored features; the rest as for the defaults.
    bool IsStoredNotTemporary(const std::string& feature) override;

    virtual bool Exists(const std::u16string& name);
    virtual bool ExistsAs(const std::u16string& name, const int32_t* id);
    // The stored list in position order.
    virtual bool ReadEntries(std::vector<std::u16string>& names, std::vector<int32_t>& ids);
    virtual bool ReadEntryNames(std::vector<std::u16string>& names);
    virtual bool GetPredefinedDisplayName(const int32_t* id, std::u16string& name);
    virtual size_t GetEntryCount();
    virtual bool IsPredefinedId(const int32_t* id) { return id != nullptr && *id != 0; }
    virtual bool IsPredefinedName(const std::u16string& name);
    virtual void GetPredefinedList(std::vector<std::u16string>& names, std::vector<int32_t>& ids);
    virtual void GetPredefinedNames(std::vector<std::u16string>& names);
    virtual std::u16string GetPreviousName();
    virtual int32_t GetPreviousId();
    // The user entries' names in list order.
    virtual void GetNames(std::vector<std::u16string>& names);
    virtual bool SetOrder(const std::vector<std::u16string>& names,
                          const std::vector<int32_t>& ids);
    virtual bool AddUserEntry(const std::u16string& name);
    virtual bool DeleteUserEntry(const std::u16string& name, const int32_t* id);
    virtual bool RenameUserEntry(const std::u16string& oldName, const std::u16string& newName,
                                 const int32_t* id);
    virtual bool ClearStoredValues(const std::u16string& name, const int32_t* id);
    virtual bool WritePaperSizeValue(const std::u16string& name, const int32_t* id,
                                     const std::string& feature, const std::u16string& value);
    // A value equal to the feature's default is deleted instead, except "Duplex".
    virtual bool WriteStoredValue(const std::u16string& name, const int32_t* id,
                                  const std::string& feature, const std::u16string& value);
    // Whether a stored value was found; `isDefault` whether `value` is the feature's default.
    virtual bool ReadStoredValue(const std::u16string& name, const int32_t* id,
                                 const std::string& feature, std::u16string& value,
                                 bool& isDefault);
    virtual bool WriteComment(const std::u16string& name, const int32_t* id,
                              const std::u16string& text);
    virtual bool ReadComment(const std::u16string& name, const int32_t* id, std::u16string& text);
    virtual bool FindPredefinedOption(const std::u16string& name, const int32_t* id,
                                      std::string& option);
    virtual const std::vector<std::string>& GetSavableFeatures();
    virtual bool GetStoredFeatures(const std::u16string& name, const int32_t* id,
                                   std::vector<std::string>& features);
    virtual bool IsDefaultValue(const std::string& feature, const std::u16string& value);
    virtual std::u16string GetDefaultValue(const std::string& feature);

    // Feature keyword to the value a saved setting holds; false when it holds none.
    using FeatureReader = std::function<bool(const std::string&, std::u16string&)>;
    // Sets a feature's value in the caller's copy.
    using FeatureWriter = std::function<void(const std::string&, const std::u16string&)>;
    // Keeps the header and footer items the user may not change out of a loaded setting.
    virtual void SyncHeaderFooter(const FeatureReader& reader, const FeatureWriter& writer,
                                  std::vector<std::string>& changed, bool& anyChanged);

    [[nodiscard]] static std::u16string GetRootPath(HANDLE printer);
    [[nodiscard]] std::u16string GetKeySuffix(const int32_t* id)
    {
        return IsPredefinedId(id) ? u"_PreDef" : u"_UserDef";
    }
    virtual bool RenamePredefinedEntry(const std::u16string& oldName, const std::u16string& newName,
                                       const int32_t* id);
    virtual bool CreateStore(const std::u16string& root);
    virtual bool UpdateStore(const std::u16string& root);
    virtual void BuildSavableFeatures(std::vector<std::string>& features);
    virtual bool GetPredefinedZoom(const std::u16string& name, const int32_t* id,
                                   const std::string& feature, std::u16string& value,
                                   bool& isDefault);

private:
    bool CreateStoreAt(const std::u16string& root);
    bool UpdateStoreAt(const std::u16string& root);
    // The path of an entry's key below HKEY_CURRENT_USER.
    [[nodiscard]] std::u16string EntryPath(const std::u16string& name, const int32_t* id);
    [[nodiscard]] std::u16string EntryKeyName(const std::u16string& name, const int32_t* id);
    bool WriteEntryHead(const std::u16string& name, int32_t id, size_t order);
    bool CopyEntry(const std::u16string& oldName, const std::u16string& newName, const int32_t* id);
    // The entry accepts values: it exists and is a user entry or "Previous".
    bool TakesValues(const std::u16string& name, const int32_t* id);
    bool IsPrevious(const std::u16string& name, const int32_t* id);
    bool PredefinedAttribute(const std::string& option, const std::string& feature,
                             std::vector<std::string>& values);

    std::u16string m_root;
};

} // namespace Qvpf
