// Menu items: one per shown option of a feature, or one fixed action, and the variants the
// creator names.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "ui/controls/CMenuEntry.h"

namespace Qvpf {

class CMenuItems : public CMenuEntry
{
public:
    using CMenuEntry::CMenuEntry;

    void Build() override { BuildItems(); }
    bool OnMenuCommand(uint16_t id) override;
    void BuildItems() override;

    [[nodiscard]] virtual std::u16string GetItemText(uint32_t index);
    [[nodiscard]] virtual bool IsSeparatorAfter(uint32_t /*index*/) { return false; }
    // The shown option index of a command id.
    [[nodiscard]] virtual uint32_t IndexOfCommand(uint16_t id);

protected:
    void ClearTexts() { m_texts.clear(); }

private:
    std::list<std::u16string> m_texts; // the item records point into these
};

// The trays; a tray other than the automatic ones shows the paper loaded in it.
class CMenuItems_InputBin : public CMenuItems
{
public:
    using CMenuItems::CMenuItems;

    std::u16string GetItemText(uint32_t index) override;
};

// The paper sizes: standard sizes, then a separator before the first of the other form types;
// "SpecifySize" shows the custom size and opens its dialog.
class CMenuItems_PaperSize : public CMenuItems
{
public:
    using CMenuItems::CMenuItems;

    bool OnMenuCommand(uint16_t id) override;
    std::u16string GetItemText(uint32_t index) override;
    bool IsSeparatorAfter(uint32_t index) override;
    uint32_t IndexOfCommand(uint16_t id) override;

private:
    [[nodiscard]] std::string FormTypeOf(uint32_t index);

    // The separator's offset from the first id (-1: none yet).
    int32_t m_separatorOffset = -1;
};

// The saved watermarks: none until the catalogue is built.
class CMenuItems_Watermark : public CMenuItems
{
public:
    using CMenuItems::CMenuItems;

    void Build() override {}
};

class CMenuAction : public CMenuEntry
{
public:
    using CMenuEntry::CMenuEntry;

    void Build() override { BuildItems(); }
    bool OnMenuCommand(uint16_t id) override;
    void BuildItems() override;

    virtual std::u16string GetCaption();
    [[nodiscard]] virtual UINT GetItemState();

private:
    std::u16string m_caption;
};

// Opens the control's help topic in the driver's help file.
class CMenuActionHelp : public CMenuAction
{
public:
    CMenuActionHelp(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                    std::string layoutName, uint16_t firstId, std::string helpTopic);

    bool OnMenuCommand(uint16_t id) override;

private:
    std::string m_helpTopic;
};

class CMenuAction_OpenVersions : public CMenuAction
{
public:
    using CMenuAction::CMenuAction;
};

// Checked while mixed-size printing is on.
class CMenuAction_MixedSizeSettings : public CMenuAction
{
public:
    using CMenuAction::CMenuAction;

    UINT GetItemState() override;
};

// The watermark actions do nothing until the catalogue is built.
class CMenuAction_NewWM : public CMenuAction
{
public:
    using CMenuAction::CMenuAction;

    bool OnMenuCommand(uint16_t id) override { return OwnsId(id); }
    UINT GetItemState() override;
};

class CMenuAction_EditWM : public CMenuAction
{
public:
    using CMenuAction::CMenuAction;

    bool OnMenuCommand(uint16_t id) override { return OwnsId(id); }
};

class CMenuAction_DelWM : public CMenuAction
{
public:
    using CMenuAction::CMenuAction;

    bool OnMenuCommand(uint16_t id) override { return OwnsId(id); }
    UINT GetItemState() override;
};

} // namespace Qvpf
