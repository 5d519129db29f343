// The makers of displays by layout name: the tabs of a sheet, the dialogs and dialog-hosted
// sheets, and the child pages of such a sheet. A name with a class of its own is a row that the
// rooms of those classes register when the plug-in loads; any other node of the right layout type
// gets the generic class, any other name nothing.
#pragma once

#include <memory>
#include <string>

namespace Qvpf {

class CDspBase;
class CDspPropPage;
class CDspTab;
class CSystemUIInfo;
class IDataMgr;

class CDspCreator
{
public:
    virtual ~CDspCreator() = default;

    template <typename T>
    using Maker = std::unique_ptr<T> (*)(CSystemUIInfo* info, IDataMgr* data, bool changeable,
                                         const std::string& name);

    // Each answers a new display (the caller owns it), or null when the name selects nothing.
    [[nodiscard]] static std::unique_ptr<CDspTab>
    CreateTab(CSystemUIInfo* info, IDataMgr* data, bool changeable, const std::string& name);
    // A CDspDlg or a CDspPropSheet with its child pages built; callers cast.
    [[nodiscard]] static std::unique_ptr<CDspBase>
    CreateDialog(CSystemUIInfo* info, IDataMgr* data, bool changeable, const std::string& name);
    [[nodiscard]] static std::unique_ptr<CDspPropPage>
    CreateChildTab(CSystemUIInfo* info, IDataMgr* data, bool changeable, const std::string& name);

    // The row of a name: its maker decides, also when it answers null. Made while the plug-in
    // loads, before any sheet opens; a later row of the same name replaces the earlier one, a null
    // maker removes the row.
    // Each answers the row's maker before (null if none); a null maker removes the row.
    static Maker<CDspTab> RegisterTab(const std::string& name, Maker<CDspTab> maker);
    static Maker<CDspBase> RegisterDialog(const std::string& name, Maker<CDspBase> maker);
    static Maker<CDspPropPage> RegisterChildTab(const std::string& name,
                                                Maker<CDspPropPage> maker);
};

} // namespace Qvpf
