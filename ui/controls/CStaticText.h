// The static texts of pages and dialogs: a feature's name, its current option's description or
// the current unit, written into the text item itself.
#pragma once

#include <string>

#include "ui/controls/CCtrlBase.h"

namespace Qvpf {

class CStaticText : public CCtrlBase
{
public:
    // `pageName`: the layout name of the page or dialog holding the text.
    CStaticText(CSystemUIInfo* info, IDataMgr* data, HWND dialog, std::string layoutName,
                std::string pageName, int captionId)
        : CCtrlBase(info, data, dialog, std::move(layoutName), captionId),
          m_pageName(std::move(pageName))
    {}

    LRESULT InitDisplay(CMsgInfo& message) override { return OnUpdate(message); }
    // The text rewritten when anything changed, then the state; 1. A text loads no value.
    LRESULT OnUpdate(CMsgInfo& message) override;
    // The text writes itself.
    [[nodiscard]] int GetTitleId() const override { return GetControlId(); }
    void ApplyTitleFont() override {}

    [[nodiscard]] virtual HWND GetSubclassWindow() const { return GetControlWindow(); }
    [[nodiscard]] const std::string& GetPageName() const { return m_pageName; }

private:
    std::string m_pageName;
};

// Bold like the titles.
class CStaticTextTitle : public CStaticText
{
public:
    using CStaticText::CStaticText;
    void ApplyTitleFont() override { CCtrlBase::ApplyTitleFont(); }
};

// Bold like the titles; the text of a group.
class CStaticTextWithGroup : public CStaticText
{
public:
    using CStaticText::CStaticText;
    void ApplyTitleFont() override { CCtrlBase::ApplyTitleFont(); }
};

// The "*Description:" of the feature's current option (empty without one).
class CStaticTextDescription : public CStaticText
{
public:
    using CStaticText::CStaticText;
    // Adds kChangeRebound when the description changed.
    uint32_t GetChangeFlags() override;
    // The description last read.
    std::u16string GetDisplayText() override { return GetDisplayTextMember(); }
};

// The name of the current "Units": strings 13093, 13094 and 35235, empty for another unit.
class CStaticText_Units : public CStaticText
{
public:
    using CStaticText::CStaticText;
    LRESULT OnUpdate(CMsgInfo& message) override;
};

} // namespace Qvpf
