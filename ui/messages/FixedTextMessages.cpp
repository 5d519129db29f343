// The boxes of the fixed-text constraint messages.
#include "ui/messages/FixedTextMessages.h"

#include "core/constraints/CMessage.h"
#include "ui/messages/UiCstMessages.h"

namespace Qvpf {

namespace {

// Shared path of the methods below: the box takes its data manager, string DLL and owner window
// from the message, then its caption and its text by string id. The insert list is empty, so a
// text used here must need no inserts. The result is the box's own return value, passed on
// unchanged.
int ShowFixed(const CCstMessage& message, UINT style, UINT captionId, UINT textId)
{
    CMessage box(message.GetDataMgr(), message.GetResourceDllName(), message.GetOwnerWindow(),
                 style);
    box.LoadCaption(captionId);
    box.AddResourceText(textId, {});
    return box.Show();
}

} // namespace

// In the pairs fixed in this file the text id follows its caption id by one, here 4061 and 4062;
// keep both in step with the string resources.
int CCstMessage_31::Show()
{
    return ShowFixed(*this, kMsgStyleOkCancel, 4061, 4062);
}

// Show is not overridden here, so callers must use this method to choose the strings; only the
// style is fixed.
int CCstMessage_32::ShowEx(UINT captionId, UINT textId)
{
    return ShowFixed(*this, kMsgStyleExclamation, captionId, textId);
}

int CCstMessage_44::Show()
{
    return ShowFixed(*this, kMsgStyleOkCancel, 4113, 4114);
}

int CCstMessage_50::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4107, 4108);
}

int CCstMessage_51::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4109, 4110);
}

int CCstMessage_68::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4043, 4044);
}

int CCstMessage_70::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4045, 4046);
}

int CCstMessage_75::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4036, 4037);
}

int CCstMessage_76::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4028, 4029);
}

// OK/Cancel style, so the caller can learn from the button whether to go on; CCstMessage_79
// reports a short passcode with the exclamation style instead.
int CCstMessage_78::Show()
{
    return ShowFixed(*this, kMsgStyleOkCancel, 4032, 4033);
}

int CCstMessage_79::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4034, 4035);
}

int CCstMessage_80::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4073, 4074);
}

int CCstMessage_81::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4071, 4072);
}

int CCstMessage_87::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4047, 4048);
}

// Takes the selection style, unlike the other messages here, so compare the result with the
// buttons of that style.
int CCstMessage_94::ShowEx(UINT captionId, UINT textId)
{
    return ShowFixed(*this, kMsgStyleSelection, captionId, textId);
}

int CCstMessage_102::ShowEx(UINT captionId, UINT textId)
{
    return ShowFixed(*this, kMsgStyleOkCancel, captionId, textId);
}

int CCstMessage_104::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4119, 4120);
}

int CCstMessage_106::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4144, 4145);
}

int CCstMessage_107::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4150, 4151);
}

int CCstMessage_108::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4152, 4153);
}

int CCstMessage_109::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4154, 4155);
}

int CCstMessage_110::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4156, 4157);
}

int CCstMessage_111::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4148, 4149);
}

int CCstMessage_112::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4166, 4167);
}

int CCstMessage_114::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4164, 4165);
}

int CCstMessage_116::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4162, 4163);
}

int CCstMessage_117::Show()
{
    return ShowFixed(*this, kMsgStyleExclamation, 4168, 4169);
}

// The ids come from the caller, but the style stays OK/Cancel, so the caller has to handle a
// cancel.
int CCstMessage_120::ShowEx(UINT captionId, UINT textId)
{
    return ShowFixed(*this, kMsgStyleOkCancel, captionId, textId);
}

} // namespace Qvpf
