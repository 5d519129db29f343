// The control creator: each control of a page or dialog, and each entry of a popup menu, built
// from its layout node, first by its name, then by its layout type. Stateless: nothing is kept
// between two creations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/sheet/IDspControl.h"

namespace Qvpf {

class CCtrlBase;

// Layout type ids of the menu nodes.
inline constexpr int32_t kLayoutTypeMenuItem = 27;
inline constexpr int32_t kLayoutTypeMenuSeparator = 28;

// The generic edit box an "*EditBox:" node's "*InputType:" calls for.
enum class EEditBoxKind
{
    None,    // no input type, or neither "Text" nor "Integer": no control
    Text,    // CEditBox
    Integer, // CEditBox_Value of scale 1
};

// The clickable picture a "*ClickBitmap:" node's feature calls for.
enum class EClickBitmapKind
{
    Action,       // exactly two "*Action:" values: CActionBitmap
    SelectOption, // else options: CSelectOptionBitmap
    Plain,        // CClickBitmap
};

// The generic menu entry of a node.
enum class EMenuEntryKind
{
    None,      // a hidden item, or a type that is no menu entry
    Menu,      // CMenu
    Action,    // an item whose feature has an "*Action:": CMenuAction
    Items,     // an item without: CMenuItems, one item per option
    Separator, // CMenuSeparator
};

// Each operation answers a new object that the caller owns (uninitialised for controls), or null
// when the node gives none. A name the layout does not hold raises the layout's
// std::invalid_argument, which passes through: callers pass names the layout enumerated.
class CCtrCreator : public IDspControlCreator
{
public:
    CCtrCreator(IDataMgr& data, CSystemUIInfo& info) : m_data(data), m_info(info) {}

    // By name, then by layout type.
    std::unique_ptr<IDspControl> Create(const std::string& controlName, HWND dialog,
                                        const std::string& pageName, void* userData) override;
    // By name, then by type; an entry made is built (its items loaded) before it is returned.
    virtual std::unique_ptr<CCtrlBase> CreateMenuEntry(HWND dialog, int32_t layoutType,
                                                       const std::string& entryName,
                                                       uint16_t firstCommandId);
    virtual std::unique_ptr<CCtrlBase> CreateMenuEntryByType(HWND dialog, int32_t layoutType,
                                                             const std::string& entryName,
                                                             uint16_t firstCommandId);
    virtual std::unique_ptr<CCtrlBase> CreateMenuEntryByName(HWND dialog, int32_t layoutType,
                                                             const std::string& entryName,
                                                             uint16_t firstCommandId);
    // The generic control of the node's layout type.
    virtual std::unique_ptr<IDspControl> CreateByType(const std::string& controlName, HWND dialog,
                                                      const std::string& pageName);

    // The control a name of its own selects; the page name is never compared.
    std::unique_ptr<IDspControl> CreateByName(const std::string& controlName, HWND dialog,
                                              const std::string& pageName, void* userData);
    // The generic edit box of the node's input type.
    std::unique_ptr<IDspControl> CreateEditBox(const std::string& controlName, HWND dialog);
    // The clickable picture of the node's feature.
    std::unique_ptr<IDspControl> CreateClickBitmap(const std::string& controlName, HWND dialog);

    [[nodiscard]] EEditBoxKind ChooseEditBox(const std::string& controlName);
    [[nodiscard]] EClickBitmapKind ChooseClickBitmap(const std::string& controlName);
    // True when the menu item's feature is hidden (constraint action 10): it gets no entry.
    [[nodiscard]] bool IsHiddenMenuItem(const std::string& entryName);
    [[nodiscard]] EMenuEntryKind ChooseMenuEntry(int32_t layoutType, const std::string& entryName);

    [[nodiscard]] IDataMgr& GetDataMgr() const { return m_data; }
    [[nodiscard]] CSystemUIInfo& GetSystemUIInfo() const { return m_info; }

private:
    IDataMgr& m_data;
    CSystemUIInfo& m_info;
};

} // namespace Qvpf
