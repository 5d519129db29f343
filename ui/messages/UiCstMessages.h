// The user interface's constraint messages with inserts: rejected entries, length limits,
// conflicts of loaded settings, custom-form limits and the perfect-binding warning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/constraints/CCstMessage.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// 65 = MB_OKCANCEL | MB_ICONINFORMATION (48 and 68 are the core's).
inline constexpr UINT kMsgStyleOkCancel = 0x41;

// What an inner message answers when it cannot be made (all 32 bits set).
inline constexpr DWORD kMsgInnerMissing = 0xFFFFFFFF;

// A message about one feature, whose title heads the box.
class CCstFeatureMessage : public CCstMessage
{
public:
    CCstFeatureMessage(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner,
                       std::string feature)
        : CCstMessage(dataMgr, std::move(resourceDll), owner), m_feature(std::move(feature))
    {}

protected:
    std::string m_feature;
};

// A message about one feature with a text of the caller's.
class CCstFeatureTextMessage : public CCstFeatureMessage
{
public:
    CCstFeatureTextMessage(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner,
                           std::string feature, std::u16string text)
        : CCstFeatureMessage(dataMgr, std::move(resourceDll), owner, std::move(feature)),
          m_text(std::move(text))
    {}

protected:
    std::u16string m_text;
};

// A message shown by an inner message built on a second copy of the context.
class CCstInnerMessage : public CCstMessage
{
public:
    CCstInnerMessage(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner)
        : CCstMessage(dataMgr, resourceDll, owner), m_innerData(dataMgr),
          m_innerDll(std::move(resourceDll)), m_innerOwner(owner)
    {}

protected:
    IDataMgr* m_innerData;
    std::u16string m_innerDll;
    HWND m_innerOwner;
};

// Every class is built on the stack for one question and answers the button code of its box
// (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7) unless its operation says otherwise. A string id that
// cannot be loaded leaves an empty caption or adds nothing; the box is still shown.

// A number outside its range; the value's own range hint is cut off.
class CCstMessage_01 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    // The value loses "[" lower U+FF5E upper "]" and all that follows it, and its first line
    // feed left becomes a space.
    virtual int ShowEx(std::u16string value, const std::u16string& lower,
                       const std::u16string& upper);
};

// A text entry too long: the caller's label and the feature's limits.
class CCstMessage_05 : public CCstFeatureMessage
{
public:
    using CCstFeatureMessage::CCstFeatureMessage;
    virtual int ShowEx(const std::u16string& label);
};

// A secure or sample print without user ID; true for OK or Yes, false without a box when the
// job-type setting has no text.
class CCstMessage_07_forNullUserID : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    virtual bool ShowEx(const std::string& feature, const std::string& option);
};

// Favourites import and export: the caller's ids, one insert, the caller's style.
class CCstMessage_10 : public CCstMessage
{
public:
    CCstMessage_10(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner, std::u16string text,
                   UINT style)
        : CCstMessage(dataMgr, std::move(resourceDll), owner), m_text(std::move(text)),
          m_style(style)
    {}
    virtual int ShowEx(UINT captionId, UINT textId);

private:
    std::u16string m_text;
    UINT m_style;
};

// A name too long while the job-control text is not UTF-8: title, limits and half the maximum.
class CCstMessage_24 : public CCstFeatureMessage
{
public:
    using CCstFeatureMessage::CCstFeatureMessage;
    int Show() override;
};

// As CCstMessage_24 with the title variant of a dialog control (such as
// "EDT_D005_RetrieveDocName").
class CCstMessage_24_forRetrieveDocName : public CCstMessage_24
{
public:
    CCstMessage_24_forRetrieveDocName(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner,
                                      std::string feature, std::string variantKey)
        : CCstMessage_24(dataMgr, std::move(resourceDll), owner, std::move(feature)),
          m_variantKey(std::move(variantKey))
    {}
    bool GetFeatureTitle(const std::string& feature, std::u16string& title) override;

private:
    std::string m_variantKey;
};

// A leading setting and the settings it meets, one line each. 0 without a box when the leading
// setting has no text.
class CCstMessage_25 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    virtual int ShowEx(UINT captionId, UINT textId, const std::string& feature,
                       const std::string& option, const CstSettingList& settings);
    virtual int ShowDefault(const std::string& feature, const std::string& option,
                            const CstSettingList& settings);
};

// The poster checks' messages, each shown by an inner message built on the second copy of the
// context. kMsgInnerMissing, nothing shown, when the inner message cannot be made.
class CCstMessage_26 : public CCstInnerMessage
{
public:
    using CCstInnerMessage::CCstInnerMessage;
    virtual DWORD ShowEx(const std::string& feature, const std::string& option,
                         const CstSettingList& settings);

protected:
    // Null when memory runs out.
    [[nodiscard]] virtual std::unique_ptr<CCstMessage_25> MakeInner();
};

class CCstMessage_34 : public CCstInnerMessage
{
public:
    using CCstInnerMessage::CCstInnerMessage;
    virtual DWORD ShowEx(const CstSettingList& settings);

protected:
    // Null when memory runs out.
    [[nodiscard]] virtual std::unique_ptr<CCstMessage_16> MakeInner();
};

class CCstMessage_35 : public CCstInnerMessage
{
public:
    using CCstInnerMessage::CCstInnerMessage;
    virtual DWORD ShowEx(const CstSettingList& settings);

protected:
    // Null when memory runs out.
    [[nodiscard]] virtual std::unique_ptr<CCstMessage_16> MakeInner();
};

// The most of something (watermarks, favourites) reached.
class CCstMessage_29 : public CCstMessage
{
public:
    CCstMessage_29(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner, std::string feature,
                   int32_t number)
        : CCstMessage(dataMgr, std::move(resourceDll), owner), m_feature(std::move(feature)),
          m_number(number)
    {}
    int Show() override;

private:
    std::string m_feature;
    int32_t m_number;
};

// An entered name refused (watermark editor, save-setting dialog).
class CCstMessage_30 : public CCstFeatureTextMessage
{
public:
    using CCstFeatureTextMessage::CCstFeatureTextMessage;
    int Show() override;
};

// Before a watermark or favourite is deleted: its current name.
class CCstMessage_36 : public CCstFeatureMessage
{
public:
    using CCstFeatureMessage::CCstFeatureMessage;
    int Show() override;
    virtual int ShowEx(const std::u16string& value);
};

// An empty required entry: title and length limits.
class CCstMessage_41 : public CCstFeatureMessage
{
public:
    using CCstFeatureMessage::CCstFeatureMessage;
    int Show() override;
};

// The device-configuration query: title and length limits.
class CCstMessage_54 : public CCstFeatureMessage
{
public:
    using CCstFeatureMessage::CCstFeatureMessage;
    int Show() override;
};

// A name too long when the job-control text is UTF-8: title and length limits.
class CCstMessage_119 : public CCstFeatureMessage
{
public:
    using CCstFeatureMessage::CCstFeatureMessage;
    int Show() override;
};

// As CCstMessage_119 with the title variant of a dialog control.
class CCstMessage_119_forRetrieveDocName : public CCstMessage_119
{
public:
    CCstMessage_119_forRetrieveDocName(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner,
                                       std::string feature, std::string variantKey)
        : CCstMessage_119(dataMgr, std::move(resourceDll), owner, std::move(feature)),
          m_variantKey(std::move(variantKey))
    {}
    bool GetFeatureTitle(const std::string& feature, std::u16string& title) override;

private:
    std::string m_variantKey;
};

// An empty mailbox number; as CCstMessage_07_forNullUserID.
class CCstMessage_42_forNullMailboxNumber : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    virtual bool ShowEx(const std::string& feature, const std::string& option);
};

// A manual retrieval without document name; true for OK or Yes.
class CCstMessage_42_forNullDocName : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    virtual bool ShowEx(UINT labelId, const std::string& feature);
};

// A form file path too long: the limits of "FormFolder" and the raw maximum of "FormName".
class CCstMessage_48 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// A passcode shorter than its minimum.
class CCstMessage_55 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    virtual int ShowEx(const std::string& feature, int32_t number);
};

// A favourite name or file refused.
class CCstMessage_57 : public CCstFeatureTextMessage
{
public:
    using CCstFeatureTextMessage::CCstFeatureTextMessage;
    int Show() override;
};

// Loading a setting or favourite whose settings conflict: one line per conflicting setting that
// has a text. True for OK or Yes.
class CCstMessage_59 : public CCstFeatureTextMessage
{
public:
    using CCstFeatureTextMessage::CCstFeatureTextMessage;
    using CCstMessage::ConfirmConflicts;
    virtual bool ConfirmConflicts(const CstSettingList& conflicts);
};

// Loading a favourite with conflicts; true whatever the button.
class CCstMessage_60 : public CCstFeatureTextMessage
{
public:
    using CCstFeatureTextMessage::CCstFeatureTextMessage;
    using CCstMessage::ConfirmConflicts;
    virtual bool ConfirmConflicts(const CstSettingList& conflicts);
};

// Loading a setting file with conflicts; true whatever the button.
class CCstMessage_61 : public CCstFeatureTextMessage
{
public:
    using CCstFeatureTextMessage::CCstFeatureTextMessage;
    using CCstMessage::ConfirmConflicts;
    virtual bool ConfirmConflicts(const CstSettingList& conflicts);
};

// Saving a custom form: the feature's title, then the two values on a setting line.
class CCstMessage_86 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    virtual int ShowEx(const std::string& feature, const std::u16string& first,
                       const std::u16string& second);
};

// An invalid page list: the caller's ids with the feature's title.
class CCstMessage_90 : public CCstFeatureMessage
{
public:
    using CCstFeatureMessage::CCstFeatureMessage;
    virtual int ShowEx(UINT captionId, UINT textId);
};

// An invalid custom form or watermark name: title and maximum.
class CCstMessage_96 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    virtual int ShowEx(const std::string& feature);
};

// The custom forms dialog's Yes/No questions.
class CCstMessage_97 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    virtual int ShowEx(UINT captionId, UINT textId, const std::u16string& text);
};

// The custom forms dialog's notices.
class CCstMessage_98 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    virtual int ShowEx(const std::u16string& text);
};

// "WARNING_99": too many shared custom forms. The arguments are not read; the limit is
// "*MaxCommonForm:" in decimal (0 when missing or not a number). True for OK or Yes.
class CCstMessage_99 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    bool ConfirmChange(const std::string& feature, const std::string& option,
                       const CstSettingList& records) override;
};

// "WARNING_100": too many custom forms, local ("*MaxLocalForm:") when the forms are not shared,
// else common. True whatever the button; false, nothing shown, when "ShareCustomForm" cannot be
// read.
class CCstMessage_100 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    bool ConfirmChange(const std::string& feature, const std::string& option,
                       const CstSettingList& records) override;
};

// "WARNING_118": perfect binding changes these settings; with the "don't show again" check.
// True for OK or Yes.
class CCstMessage_118 : public CCstMessage_08_WithCheck
{
public:
    CCstMessage_118(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner)
        : CCstMessage_08_WithCheck(dataMgr, std::move(resourceDll), owner, kMsgStyleSelection)
    {}
    // The settings of other features than the one changed, one line each.
    virtual bool ShowEx(const std::string& feature, const std::string& option,
                        const CstSettingList& settings);
    // The constraint action's call: the settings that change along are listed.
    bool ShowEx(const std::string& feature, const std::string& option,
                const CstSettingList& conflicts, const CstSettingList& solutions) override;
};

// Form-overlay registration finished; its page shows it.
class CCstMessage_Completed : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
};

// Half of a maximum length as text: read as a decimal integer (0 when not a number), halved
// toward zero.
[[nodiscard]] std::u16string HalfOfMaximum(const std::u16string& maximum);

} // namespace Qvpf
