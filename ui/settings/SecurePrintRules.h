// The secure-print rules every passcode entry and the print-time checks share.
#pragma once

#include <cstdint>

namespace Qvpf {

class IDataMgr;

// "MinDigitPasscode" as 0 to 12: only the texts "0" to "12" count ("03" and " 4" do not); 0 when
// it cannot be read.
[[nodiscard]] int32_t GetMinDigitPasscode(IDataMgr& data);

// The secure-print user ID is the login name: "SpecifySecurePrintUserID" is "LoginName" and the
// accounting type is "Simple" or, only when that cannot be read, "pfsst_OEM" is "Orsolo".
[[nodiscard]] bool IsSecurePrintUserIDFromLoginName(IDataMgr& data);

} // namespace Qvpf
