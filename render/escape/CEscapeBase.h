// The private escapes between the plug-ins, answered before any other escape: the user-interface
// plug-in announces how a document's job data comes, asks what the rendering plug-in expects and
// prints with, sends the job data, or (in create-job mode) has it written into another job's
// job-data file.
#pragma once

#include <cstdint>

#include "render/job/JobDataContainer.h"
#include "render/escape/RmEscape.h"
#include "platform/WinDdi.h"
#include "platform/WinOemUni.h"

namespace Qvpf {

class COemPDEVUni;

// The private escape codes ('QPDj' is 0x5150446A: the first character is the high byte).
inline constexpr ULONG kEscapeQpdJobData = 0x5150446A;
inline constexpr ULONG kEscapeQpdStart = 0x5150446C;
inline constexpr ULONG kEscapeQpdMode = 0x5150446D;
inline constexpr ULONG kEscapeQpdSideJob = 0x5150446E;
inline constexpr ULONG kEscapeQpdPsInject = 0x5150446F;
inline constexpr ULONG kEscapeQvpv = 0x51565056;
inline constexpr ULONG kEscapeQuerySupport = 8;
// The tag before the job-information packet of 'QVPV'.
inline constexpr uint32_t kQvpvPacketTag = 0x51565053;
inline constexpr ULONG kEscapeFailed = 0xFFFFFFFF;

// One escape call, the surface's device object and OEM PDEV found.
struct CEscapeCall
{
    SURFOBJ* surface;
    DEVOBJ& devobj;
    COemPDEVUni& oem;
    ULONG cjIn;
    const BYTE* in;
    ULONG cjOut;
    BYTE* out;
};

// A fresh one answers each call. The render escapes the job data holds go to the render
// device's escape handler (a test hands its own).
class CEscapeBase
{
public:
    explicit CEscapeBase(RenderEscapeRoute::Handler renderEscape = &RmDrvEscape)
        : m_renderEscape(renderEscape)
    {}
    virtual ~CEscapeBase();

    // What the escape hook calls first: non-zero answers the application at once, 0 passes the
    // call on to the render device's escapes. 0 for a surface without a device or OEM PDEV and
    // for any code but QUERYESCSUPPORT and the private ones.
    virtual ULONG Dispatch(SURFOBJ* so, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                           PVOID pvOut);
    // 1 for a private code in the input's first u32 ('QPDo' is not one); 0 otherwise.
    virtual ULONG QuerySupport(const void* in, ULONG cjIn);
    // 'QVPV': a job-information packet for the document; 1 in every case.
    virtual ULONG LoadPacketEscape(const CEscapeCall& call);
    // 'QPDj': the job-data container; 1, or kEscapeFailed.
    virtual ULONG JobData(const CEscapeCall& call);
    // 'QPDm': the delivery questions (2, 6), the DEVMODE image (3, 4) and the feature pairs (5).
    virtual ULONG Mode(const CEscapeCall& call);
    // 'QPDl': the job data will come by escape; 1, or kEscapeFailed.
    virtual ULONG Start(const CEscapeCall& call);
    // 'QPDn': in create-job mode, creates another job's job-data file; 1 in every case.
    virtual ULONG OpenJobDataFile(const CEscapeCall& call);
    // 'QPDo' belongs to the PostScript core: 0.
    virtual ULONG PostScriptInject(const CEscapeCall& call);
    // 1 when the code comes before the list's terminating 0.
    virtual ULONG IsInList(const ULONG* list, ULONG code);

private:
    RenderEscapeRoute::Handler m_renderEscape;
};

} // namespace Qvpf
