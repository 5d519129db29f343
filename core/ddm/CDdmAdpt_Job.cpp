// The job type, delayed-print time and mailbox number adapters.
#include "core/ddm/CDdmAdpt_Job.h"

#include <string>

#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

constexpr DdmItemId kJobKindItem = 334;
constexpr DdmItemId kFormJobItem = 336;
constexpr DdmItemId kPrintTypeItems[] = {kJobKindItem, kFormJobItem};
constexpr DdmItemId kHourItem = 451;
constexpr DdmItemId kMinuteItem = 452;
constexpr DdmItemId kDelayedItems[] = {kHourItem, kMinuteItem};
constexpr DdmItemId kMailboxItems[] = {435};

constexpr char kFormJob[] = "Form";
constexpr char kFaxJob[] = "Fax";

// The job kinds of item 334, by value.
constexpr const char* kJobKinds[] = {"NormalPrint",   "SecurePrint",  "SamplePrint",
                                     "SaveToMailBox", "DelayedPrint", kFaxJob};

} // namespace

// --- Job type ---

CDdmAdpt_PrintType::CDdmAdpt_PrintType(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kPrintTypeItems)
{}

HRESULT CDdmAdpt_PrintType::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                       int32_t* value)
{
    std::string_view job;
    if (value == nullptr || FAILED(ReadOption(devmode, devmodeSize, "JobType", job)) || job.empty())
        return E_FAIL;
    const bool form = job == kFormJob;
    int32_t kind = form ? 0 : -1;
    for (int32_t i = 0; kind < 0 && i < static_cast<int32_t>(std::size(kJobKinds)); ++i) {
        if (job == kJobKinds[i])
            kind = i;
    }
    if (kind < 0 || (item != kJobKindItem && item != kFormJobItem))
        return E_FAIL;
    *value = item == kJobKindItem ? kind : (form ? 1 : 0);
    return S_OK;
}

HRESULT CDdmAdpt_PrintType::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                       int32_t value)
{
    const char* job = nullptr;
    if (item == kJobKindItem && value >= 0 && value < static_cast<int32_t>(std::size(kJobKinds)))
        job = kJobKinds[value];
    else if (item == kFormJobItem && value == 1)
        job = kFormJob;
    else if (item == kFormJobItem && value == 0)
        return S_OK; // not a form job: the kind stays whatever it is
    else
        return E_FAIL;
    // What the write answered is not passed on.
    (void)WriteOption(devmode, devmodeSize, "JobType", job);
    return S_OK;
}

bool CDdmAdpt_PrintType::GetItemValues(DdmItemId item, std::vector<int32_t>& values)
{
    if (item == kJobKindItem) {
        const int32_t kinds = IsOptionAvailable("JobType", kFaxJob) ? 6 : 5;
        for (int32_t kind = 0; kind < kinds; ++kind)
            values.push_back(kind);
    } else if (item == kFormJobItem) {
        values.insert(values.end(), {0, 1});
    }
    return true;
}

// --- Delayed-print time ---

CDdmAdpt_DelayedPrintTime::CDdmAdpt_DelayedPrintTime(IDeviceModelMgr& owner, DdmValueKind kind,
                                                     uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kDelayedItems)
{}

HRESULT CDdmAdpt_DelayedPrintTime::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                              int32_t* value)
{
    if (value == nullptr || (item != kHourItem && item != kMinuteItem))
        return E_FAIL;
    std::string_view text;
    if (const HRESULT status = ReadOption(devmode, devmodeSize, "DelayedPrintTime", text);
        FAILED(status))
        return status;
    const uint32_t time = StringToULong(std::string(text));
    *value = static_cast<int32_t>(item == kHourItem ? (time >> 8) & 0xFF : time & 0xFF);
    return S_OK;
}

HRESULT CDdmAdpt_DelayedPrintTime::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                              int32_t value)
{
    if (item != kHourItem && item != kMinuteItem)
        return E_FAIL;
    std::string_view text;
    if (FAILED(ReadOption(devmode, devmodeSize, "DelayedPrintTime", text)))
        return E_FAIL;
    const uint32_t time = StringToULong(std::string(text));
    const auto byte = static_cast<uint32_t>(value) & 0xFF;
    const uint32_t updated =
        item == kHourItem ? (byte << 8) | (time & 0xFF) : (time & 0xFF00) | byte;
    return WriteOption(devmode, devmodeSize, "DelayedPrintTime",
                       IntToString(static_cast<int32_t>(updated)).c_str());
}

// --- Mailbox number ---

CDdmAdpt_FolderbankNo::CDdmAdpt_FolderbankNo(IDeviceModelMgr& owner, DdmValueKind kind,
                                             uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kMailboxItems)
{}

HRESULT CDdmAdpt_FolderbankNo::GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                              std::u16string& text)
{
    std::string_view number;
    if (FAILED(ReadOption(devmode, devmodeSize, "MailboxNumber", number)))
        return E_FAIL;
    text = Utf8ToWide(std::string(number));
    return S_OK;
}

HRESULT CDdmAdpt_FolderbankNo::SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                              const std::u16string& text)
{
    return WriteOption(devmode, devmodeSize, "MailboxNumber", WideToUtf8(text).c_str());
}

} // namespace Qvpf
