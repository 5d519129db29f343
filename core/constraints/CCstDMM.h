// The constraint engine's only door to the device model: forwarded reads, and pending option
// values that every read of a "current" value sees before the model's.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class CMacroSwitchMap;
class IDeviceModelMgr;

// Results of the forwarding operations are the manager's (S_OK, E_FAIL, E_INVALIDARG); outputs
// are filled only on success. Used by one thread at a time; no lock.
class CCstDMM
{
public:
    using PendingMap = std::map<std::string, std::string>;

    // The manager is not owned and may be null (every read then fails).
    explicit CCstDMM(IDeviceModelMgr* manager) : m_manager(manager) {}
    CCstDMM(const CCstDMM&) = delete;
    CCstDMM& operator=(const CCstDMM&) = delete;
    virtual ~CCstDMM();

    // "PageOrder" always counts as a feature.
    [[nodiscard]] virtual bool HasFeature(const std::string& feature) const;
    virtual HRESULT GetFeatureNames(std::vector<std::string>& names) const;
    virtual HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& names,
                                      DWORD filter) const;
    // Filter 0 lists every option; 10 and 28 select paper-size groups of "PaperSize".
    virtual HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& names,
                                   DWORD filter) const;
    // Keyword written with its '*' and ':'.
    virtual HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) const;
    virtual HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                        std::vector<std::string>& values) const;
    virtual HRESULT GetOptionAttribute(const std::string& feature, const std::string& option,
                                       const std::string& attribute,
                                       std::vector<std::string>& values) const;
    // Pending value first (converted from UTF-8), then the model's.
    virtual HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) const;
    // Pending value first, then the model's.
    virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option) const;
    // The committed value: pending values are ignored.
    virtual HRESULT GetModelOption(const std::string& feature, std::string& option) const;

    // E_FAIL when the option has no form in the current code page.
    virtual HRESULT SetPendingOptionW(const std::string& feature, const std::u16string& option);
    virtual HRESULT SetPendingOptionInt(const std::string& feature, int32_t value);
    // Stores or replaces; always S_OK.
    virtual HRESULT SetPendingOption(const std::string& feature, const std::string& option);
    virtual void ErasePendingOption(const std::string& feature);
    virtual void ClearPendingOptions();
    [[nodiscard]] virtual const PendingMap& GetPendingOptions() const { return m_pending; }

    [[nodiscard]] virtual IDeviceModelMgr* GetDeviceModelMgr() const { return m_manager; }
    // Binding another manager drops every pending value.
    virtual void SetDeviceModelMgr(IDeviceModelMgr* manager);
    // Not owned; null removes it.
    virtual void SetMacroSwitchMap(CMacroSwitchMap* record) { m_switches = record; }
    [[nodiscard]] virtual CMacroSwitchMap* GetMacroSwitchMap() const { return m_switches; }

private:
    IDeviceModelMgr* m_manager;
    PendingMap m_pending;
    CMacroSwitchMap* m_switches = nullptr;
};

} // namespace Qvpf
