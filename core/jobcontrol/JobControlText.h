// The job-control text of a job over its model, its printer and its job-information record: the
// header or trailer, the output-bin fix-ups before it and the job client identifier.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;
class JobInfoBlock;

inline constexpr DWORD kJobClientIdChars = 64;

// A record the driver fills itself reads this model, in the header's code set.
void AttachRecord(JobInfoBlock& record, IDeviceModelMgr* model);
// The header (or the trailer) text over a model, a printer and a record. Unless a packet came the
// record takes the model, its UTF-8 switch and the system's, the settings' and the job owner's
// facts. False when there is no model, the composer fails or the text is empty.
[[nodiscard]] bool MakeJobControlText(IDeviceModelMgr* model, HANDLE printer, JobInfoBlock& record,
                                      bool packetReceived, bool header, int32_t& sheetCount,
                                      std::string& text);
// The output-bin fix-ups before the header: true when a mailbox bin moved into the output
// settings (the model then resolves its constraints again).
bool ApplyJobInfoFixups(IDeviceModelMgr* model, JobInfoBlock* record);
// The job client identifier in the ANSI code page with its terminator into kJobClientIdChars
// bytes, when the job monitor's "JobMon_IF_Version" is 256 or more and the identifier is neither
// refused nor switched off for the printer's driver: 1; 0 otherwise.
int GetJobClientIdOfModel(IDeviceModelMgr* model, HANDLE printer, char* buffer);

} // namespace Qvpf
