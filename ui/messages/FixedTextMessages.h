// The user interface's constraint messages with one fixed caption and text and no inserts: an
// entry or a job refused, or one OK/Cancel or Yes/No question. Each answers the button code.
#pragma once

#include "core/constraints/CCstMessage.h"

namespace Qvpf {

// Deleting a watermark.
class CCstMessage_31 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// Deleting a watermark that is in use.
class CCstMessage_32 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    // The caller's ids.
    virtual int ShowEx(UINT captionId, UINT textId);
};

// Print time: a form job on a shared printer.
class CCstMessage_44 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// The print margins dialog.
class CCstMessage_50 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// A paper size the page description language does not define.
class CCstMessage_51 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// The separator locations entry.
class CCstMessage_68 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// The separators and covers dialog.
class CCstMessage_70 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// Accounting entries (job owner name, billing password).
class CCstMessage_75 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// Print time: the user-details dialog not shown or not confirmed.
class CCstMessage_76 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// Print time: a secure-print passcode too short, may print normally.
class CCstMessage_78 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// Print time: a secure-print passcode too short.
class CCstMessage_79 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// The watermark editor.
class CCstMessage_80 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// The watermark editor.
class CCstMessage_81 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// A custom page width or length out of range.
class CCstMessage_87 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// Before special-page entries are deleted.
class CCstMessage_94 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    // The caller's ids.
    virtual int ShowEx(UINT captionId, UINT textId);
};

// Closing the custom forms dialog with an unsaved size.
class CCstMessage_102 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    // The caller's ids.
    virtual int ShowEx(UINT captionId, UINT textId);
};

// Print time: a form job while the page description language is PCL.
class CCstMessage_104 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// The sample-print copies limit.
class CCstMessage_106 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// Print time: secure print without user ID.
class CCstMessage_107 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// Print time: mailbox number 0.
class CCstMessage_108 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// Print time: manual retrieval without document name.
class CCstMessage_109 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// Print time: a form job without form name.
class CCstMessage_110 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// Document events of the Unidrv core and the side job.
class CCstMessage_111 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// A favourite that changes document-property features.
class CCstMessage_112 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// The e-mail job confirmation and URL entry dialogs.
class CCstMessage_114 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// The installed-options query.
class CCstMessage_116 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// The finishing size against body and cover paper sizes.
class CCstMessage_117 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    int Show() override;
};

// The bidirectional setup's network address.
class CCstMessage_120 : public CCstMessage
{
public:
    using CCstMessage::CCstMessage;
    // The caller's ids.
    virtual int ShowEx(UINT captionId, UINT textId);
};

} // namespace Qvpf
