// What a document still needs from the user at its start: fax destinations (from a one-time file
// or the fax library), valid secure-print values, and the account data through the accounting
// dialog or the outside credentials prompt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace Qvpf {

class CDocEvent;
class CPrintTimeMessageContext;
class IDataMgr;
class IDeviceModelMgr;

// The one-time fax file's largest size.
inline constexpr uint32_t kMaxFaxOneTimeFile = 25711;
// The Base64 text of a scrambled credential with its NUL.
inline constexpr size_t kEncodedCredentialSize = 178;

// 1, or -1 when a prompt was cancelled (last error ERROR_PRINT_CANCELLED), the secure-print values
// do not hold or the fax library failed (no error set).
[[nodiscard]] int32_t PrepareAccounting(CDocEvent& event);

// Entry 22 from the file "FileNameOneTime" names, which is then deleted: only a plain file of the
// calling user or the administrators (no link, no pipe, another user's file never) of 1 to 25,711 bytes whose every line
// is a fax job attribute (IsFaxAttributeLine). Otherwise false and the file stays.
bool TakeFaxDestinationsFromFile(CDocEvent& event);
// The fax library's destinations: true on its answer 1, `cancelled` on its answer 0. With the
// document monitor its first two lines become entries 23 and 24; of the rest only the fax job
// attribute lines become entry 22.
bool AskFaxDestinations(CPrintTimeMessageContext& context, bool& cancelled);
// False after a message when a needed secure-print user ID is missing or the passcode is too
// short; OK on the question of a passcode too short (job type not fixed) prints normally.
bool CheckSecurePrintValues(CPrintTimeMessageContext& context);
[[nodiscard]] bool IsSecureUserIdRequired(IDataMgr& data, const std::string& jobType);
[[nodiscard]] bool IsAccountingPopupRequired(IDeviceModelMgr& model, const std::string& jobType);
// The user-details dialog's answer: 1 confirmed (the settings saved unless in protected mode), 2
// when it could not be made or was cancelled (after a message).
int32_t ShowAccountingDialog(CPrintTimeMessageContext& context);

// The text scrambled (at most 128 bytes) and Base64-encoded into `output` (178 bytes) with its
// NUL: 1, or 0 when it cannot be encoded.
int32_t EncodeCredentialText(const char* text, char* output);

// The text's lines (ended by a line feed, a carriage return before it dropped; a last line may
// lack it) again with line feeds, when every one is a fax job attribute line in the code page.
[[nodiscard]] std::optional<std::string> FaxAttributeText(std::string_view text, UINT codePage);
// Only the lines of the text that are fax job attribute lines, each ended by a line feed.
[[nodiscard]] std::string KeepFaxAttributeLines(std::string_view text, UINT codePage);

} // namespace Qvpf
