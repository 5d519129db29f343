// The sheet framework's maker of tabs by layout name, as the sheets reach it until the framework
// itself is built: no name has a tab class yet, so sheets open without pages of their own. A
// test or host may register the one tab class it stands in with. Retired by ui/sheet/, whose
// factories make the tabs.
#pragma once

#include <memory>
#include <string>

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr;

// One tab of a sheet, kept by the sheet from its init to its destroy.
class CDspTab
{
public:
    virtual ~CDspTab() = default;
    // Builds the tab's page and adds it through the common-UI callback of the record the tab was
    // made with.
    virtual void CreatePage() = 0;
};

// Makes the tab for a name, or null when the name has no tab class.
using TabClassFactory = std::unique_ptr<CDspTab> (*)(CSystemUIInfo& info, IDataMgr& data,
                                                     bool mayChange, const std::string& name);

class CDspCreator
{
public:
    // A new tab for the name (the caller owns it), or null when the name has no tab class.
    std::unique_ptr<CDspTab> CreateTab(CSystemUIInfo& info, IDataMgr& data, bool mayChange,
                                       const std::string& name);

    // The stand-in tab class of this process (null: none); set before sheets open.
    static void RegisterTabClass(TabClassFactory factory);
};

} // namespace Qvpf
