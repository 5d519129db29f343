// The conflict messages the constraint actions show: not allowed, selection (with and without the
// "don't show again" check), the settings that change along, and the two lock warnings.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class CMessage;
class IDataMgr;

// (feature, option) records in the order the caller gives them.
using CstSettingList = std::vector<std::pair<std::string, std::string>>;

// String ids in the driver's string resource DLL.
inline constexpr UINT kMsgNotAllowedCaption = 4011;
inline constexpr UINT kMsgNotAllowedText = 4012; // %1 title, %2 option
inline constexpr UINT kMsgSelectionCaption = 4013;
inline constexpr UINT kMsgSelectionText = 4014; // %1 title, %2 option
inline constexpr UINT kMsgSelectionHeading = 4015;
inline constexpr UINT kMsgSettingLine = 4106; // %1 title, %2 option
inline constexpr UINT kMsgChangeCaption = 4127;
inline constexpr UINT kMsgChangeHeading = 4128;
inline constexpr UINT kMsgWarning113Caption = 4158;
inline constexpr UINT kMsgWarning113Text = 4159;
inline constexpr UINT kMsgWarning115Caption = 4160;
inline constexpr UINT kMsgWarning115Text = 4161;

// 48 = MB_ICONEXCLAMATION; 68 = MB_YESNO | MB_ICONINFORMATION.
inline constexpr UINT kMsgStyleExclamation = 0x30;
inline constexpr UINT kMsgStyleSelection = 0x44;

// The base shows nothing and agrees to everything.
class CCstMessage
{
public:
    CCstMessage(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner)
        : m_dataMgr(dataMgr), m_resourceDll(std::move(resourceDll)), m_owner(owner)
    {}
    virtual ~CCstMessage() = default;

    // The button id; 0 when nothing is shown.
    virtual int Show() { return 0; }
    virtual bool ConfirmConflicts() { return true; }
    virtual bool ConfirmChange(const std::string& feature, const std::string& option,
                               const CstSettingList& records);
    // The two inserts naming a setting (title, option text); false for a setting never named.
    virtual bool GetSettingText(const std::string& feature, const std::string& option,
                                std::vector<std::u16string>& out);
    virtual bool GetFeatureTitle(const std::string& feature, std::u16string& title);
    // Minimum "0" when the feature has none; false without a maximum.
    virtual bool GetLengthLimits(const std::string& feature, std::u16string& minimum,
                                 std::u16string& maximum);
    [[nodiscard]] virtual IDataMgr* GetDataMgr() const { return m_dataMgr; }
    [[nodiscard]] virtual const std::u16string& GetResourceDllName() const { return m_resourceDll; }
    [[nodiscard]] virtual HWND GetOwnerWindow() const { return m_owner; }

protected:
    // One 4106 line per record whose setting text can be built.
    void AddSettingLine(CMessage& box, const std::string& feature, const std::string& option);

private:
    IDataMgr* m_dataMgr;
    std::u16string m_resourceDll;
    HWND m_owner;
};

// NOTALLOW: the requested setting and every conflicting one.
class CCstMessage_07 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    bool ConfirmChange(const std::string& feature, const std::string& option,
                       const CstSettingList& conflicts) override;
};

// SELECTION: asks whether to go on with the settings that change along.
class CCstMessage_08 : public CCstMessage
{
public:
    // The user interface builds it with the Yes/No style.
    CCstMessage_08(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner,
                   UINT style = kMsgStyleSelection)
        : CCstMessage(dataMgr, std::move(resourceDll), owner), m_style(style)
    {}

    // True when the user answers OK or Yes; false, nothing shown, for a setting never named.
    virtual bool ShowEx(const std::string& feature, const std::string& option,
                        const CstSettingList& conflicts, const CstSettingList& solutions);
    virtual int ShowChecked(CMessage& box);

private:
    UINT m_style;
};

// SELECTIONCHANGE: the selection box with "don't show again", which turns WarningDisplaying to
// NotShow for the printer.
class CCstMessage_08_WithCheck : public CCstMessage_08
{
public:
    using CCstMessage_08::CCstMessage_08;
    bool GetFeatureTitle(const std::string& feature, std::u16string& title) override;
    int ShowChecked(CMessage& box) override;
};

// CHANGE: lists the settings that change with the requested one.
class CCstMessage_16 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    // A message of settings to make: Show lists them, then writes each pair.
    CCstMessage_16(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner, CstSettingList pairs)
        : CCstMessage(dataMgr, std::move(resourceDll), owner),
          m_records(std::move(pairs)),
          m_writesRecords(true)
    {}
    int Show() override;
    bool ConfirmChange(const std::string& feature, const std::string& option,
                       const CstSettingList& solutions) override;
    bool GetFeatureTitle(const std::string& feature, std::u16string& title) override;
    virtual int ShowEx(UINT captionId, UINT textId, const CstSettingList& records);

    CstSettingList& Records() { return m_records; }

private:
    CstSettingList m_records;
    bool m_writesRecords = false;
};

// "WARNING_113": a lock keeps the change from being made.
class CCstMessage_113 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// "WARNING_115": the same for an installable option.
class CCstMessage_115 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

} // namespace Qvpf
