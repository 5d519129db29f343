// The job-control text of a job.
#include "core/jobcontrol/JobControlText.h"

#include <cstring>

#include "core/description/CDXDSingleton.h"
#include "core/features/SettingAdjustments.h"
#include "core/features/SettingSwitches.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/CJclComposer.h"
#include "core/jobcontrol/CMPIFMaker.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/JobClientId.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

int GetJobClientIdOfModel(IDeviceModelMgr* model, HANDLE printer, char* buffer)
{
    int32_t version = 0;
    // The tests run from left to right, so the null checks protect the call and the version is
    // compared only after it was read. A version of 255 gives 0, and 256 goes on.
    if (model == nullptr || buffer == nullptr ||
        model->GetCurrentOptionInt("JobMon_IF_Version", version) != S_OK || version < 256)
        return 0;
    WCHAR id[kJcidBufferUnits] = {};
    const std::u16string key = GetDriverRegistryKey(printer);
    if (GetJobClientIdGated(id, key.c_str()) != kJcidOk)
        return 0;
    const std::string ansi = WideToAnsi(id);
    // The limit counts converted bytes, not UTF-16 units, and leaves room for the terminator: 63
    // bytes fit and 64 are refused. An identifier that is too long is dropped, not cut, since a
    // shortened one would name another client.
    if (ansi.empty() || ansi.size() >= kJobClientIdChars)
        return 0;
    std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
    return 1;
}

bool ApplyJobInfoFixups(IDeviceModelMgr* model, JobInfoBlock* record)
{
    std::string pdl;
    // PostScript jobs are left alone, as is a model whose "PDLKind" cannot be read.
    if (model == nullptr || record == nullptr ||
        model->GetCurrentOptionString("PDLKind", pdl) != S_OK || pdl == "PS")
        return false;
    bool moved = false;
    if (ApplySystemMailboxBin(model, record->GetText(JobInfoId::kModelFix))) {
        // Only the concrete manager can resolve its constraints again. With another model this
        // step is skipped, yet the move is still reported.
        if (auto* manager = dynamic_cast<CDeviceModelMgr*>(model))
            (void)manager->LoadAndResolve();
        moved = true;
    }
    // Read after the mailbox step, so a bin that step has just set is seen too. Offset stacking is
    // switched off for any mailbox output, and this does not change the result.
    if (std::string method; model->GetCurrentOptionString("OutputMethod", method) == S_OK &&
                            method.find("MailBin") != std::string::npos)
        (void)model->SetCurrentOptionString("OffsetStacking", "None");
    return moved;
}

void AttachRecord(JobInfoBlock& record, IDeviceModelMgr* model)
{
    record.SetModel(model);
    record.SetUtf8(IsPjlUtf8On(model));
}

bool MakeJobControlText(IDeviceModelMgr* model, HANDLE printer, JobInfoBlock& record,
                        bool packetReceived, bool header, int32_t& sheetCount, std::string& text)
{
    if (model == nullptr)
        return false;
    // A record that came in a packet keeps the facts it brought. Otherwise the model is attached
    // first, because the settings are read through it.
    if (!packetReceived) {
        AttachRecord(record, model);
        (void)record.FillFromSystem(printer);
        record.FillFromSettings(1);
        record.FillJobOwner();
    }
    (void)ApplyJobInfoFixups(model, &record);
    // The special-pages ticket leads the header.
    if (CMPIFMaker ticket(model, &record); header && ticket.IsEnabled())
        (void)ticket.MakeJclHeader(text);
    // Built after the fix-ups, so the header or trailer shows the corrected output settings.
    CJclComposer composer(model, &record, sheetCount);
    const bool made = header ? composer.MakeJclHeader(text) : composer.MakeJclTrailer(text);
    return made && !text.empty();
}

} // namespace Qvpf
