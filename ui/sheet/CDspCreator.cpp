// The display makers: the registered rows first, then the generic class of the layout type.
#include "ui/sheet/CDspCreator.h"

#include <map>
#include <new>
#include <stdexcept>

#include "core/interfaces/IDataMgr.h"
#include "ui/sheet/CDspDlg.h"
#include "ui/sheet/CDspTab.h"

namespace Qvpf {

namespace {

// The layout description's type ids.
constexpr int32_t kTypeTab = 1;
constexpr int32_t kTypeDialog = 2;
constexpr int32_t kTypePropSheet = 3;
constexpr int32_t kTypePropPage = 4;

// Each kind of display has its own table. The transparent comparison std::less<> lets a lookup
// take a key that is not a std::string.
template <typename T>
using Rows = std::map<std::string, CDspCreator::Maker<T>, std::less<>>;

template <typename T>
Rows<T>& RowsOf()
{
    // There is one map per T, so the same name can have a tab row, a dialog row and a child-page
    // row side by side. Being local to the function, the map is built on first use, so a
    // registration during static initialisation still finds it ready.
    static Rows<T> rows;
    return rows;
}

// The node's type id; 0 for a name the layout does not hold.
int32_t TypeOf(IDataMgr* data, const std::string& name)
{
    if (data == nullptr)
        return 0;
    try {
        // An unknown name throws here. Turning that into 0, which equals none of the type ids
        // above, lets the callers treat it like any other unsuitable node.
        return data->GetLayoutTypeID(name);
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

// Answers whether a row exists, not whether a display was made. With a row whose maker answers
// null, `made` is null and the result is still true, so the caller stops there and the generic
// class is not tried.
template <typename T>
bool FromRow(CSystemUIInfo* info, IDataMgr* data, bool changeable, const std::string& name,
             std::unique_ptr<T>& made)
{
    const Rows<T>& rows = RowsOf<T>();
    const auto row = rows.find(name);
    if (row == rows.end())
        return false;
    made = row->second(info, data, changeable, name);
    return true;
}

} // namespace

// The row is asked first, then the layout type. Running out of memory or an invalid argument
// thrown by a maker ends in null; other exceptions pass through to the caller.
std::unique_ptr<CDspTab> CDspCreator::CreateTab(CSystemUIInfo* info, IDataMgr* data,
                                                bool changeable, const std::string& name)
{
    try {
        std::unique_ptr<CDspTab> made;
        if (FromRow(info, data, changeable, name, made))
            return made;
        if (TypeOf(data, name) == kTypeTab)
            return std::make_unique<CDspTab>(info, data, name, changeable);
    } catch (const std::bad_alloc&) {
    } catch (const std::invalid_argument&) {
        // A class's row for a name the layout does not hold.
    }
    return nullptr;
}

std::unique_ptr<CDspBase> CDspCreator::CreateDialog(CSystemUIInfo* info, IDataMgr* data,
                                                    bool changeable, const std::string& name)
{
    try {
        std::unique_ptr<CDspBase> made;
        if (FromRow(info, data, changeable, name, made))
            return made;
        switch (TypeOf(data, name)) {
        case kTypePropSheet: {
            auto sheet = std::make_unique<CDspPropSheet>(info, data, name, changeable);
            // Pages are loaded once the sheet is fully constructed, and each comes from
            // CreateChildTab. A sheet made by a registered row returns above and does not pass
            // here, so its maker decides about its pages.
            sheet->LoadChildPages();
            return sheet;
        }
        case kTypeDialog:
            return std::make_unique<CDspDlg>(info, data, name, changeable);
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::invalid_argument&) {
        // A class's row for a name the layout does not hold.
    }
    return nullptr;
}

std::unique_ptr<CDspPropPage> CDspCreator::CreateChildTab(CSystemUIInfo* info, IDataMgr* data,
                                                          bool changeable, const std::string& name)
{
    try {
        // The type is asked before the row is tried. A name unknown to the layout gives 0 here
        // without throwing, so a registered row can still make the page.
        const int32_t type = TypeOf(data, name);
        std::unique_ptr<CDspPropPage> made;
        if (FromRow(info, data, changeable, name, made))
            return made;
        if (type == kTypePropPage)
            return std::make_unique<CDspPropPage>(info, data, name, changeable);
    } catch (const std::bad_alloc&) {
    } catch (const std::invalid_argument&) {
        // A class's row for a name the layout does not hold.
    }
    return nullptr;
}

namespace {

// The maker that is handed back can be registered again later to restore the earlier state; when
// there was none, null comes back, and registering null removes the row.
template <typename T>
CDspCreator::Maker<T> Register(const std::string& name, CDspCreator::Maker<T> maker)
{
    auto& rows = RowsOf<T>();
    const auto found = rows.find(name);
    // Copied out before the table changes: erasing invalidates `found`, and the assignment below
    // overwrites the maker it points to.
    const CDspCreator::Maker<T> before = found != rows.end() ? found->second : nullptr;
    if (maker == nullptr) {
        if (found != rows.end())
            rows.erase(found);
    } else {
        rows[name] = maker;
    }
    return before;
}

} // namespace

CDspCreator::Maker<CDspTab> CDspCreator::RegisterTab(const std::string& name, Maker<CDspTab> maker)
{
    return Register(name, maker);
}

CDspCreator::Maker<CDspBase> CDspCreator::RegisterDialog(const std::string& name, Maker<CDspBase> maker)
{
    return Register(name, maker);
}

CDspCreator::Maker<CDspPropPage> CDspCreator::RegisterChildTab(const std::string& name, Maker<CDspPropPage> maker)
{
    return Register(name, maker);
}

} // namespace Qvpf
