// The storage class of document-property user information ("UserInfo"): printer data or the
// per-user key.
#pragma once

#include <string>

#include "core/storage/CPreservation.h"

namespace Qvpf {

// Serves the class `EXTERNAL` with feature type `DOC_PROPERTY`. Each value is stored by itself
// under its keyword in section "UserInfo". On the storage model families (IsStorageModelFamily)
// "MailNotify" is also looked for in section "NonDev", where those models kept it.
class CPreservation_UserInfo_DocProp : public CPreservation
{
public:
    // Modes 0 and 1; false for the others.
    bool SaveValue(StoreMode mode, const char* keyword, const std::string& text) override;
    // Modes 0, 1 and 8; false for the others.
    bool LoadValue(StoreMode mode, const char* keyword, std::string& text) override;

private:
    // "MailNotify" on the storage model families: printer data "UserInfo", then "NonDev", then
    // the default; in mode 1 the per-user "UserInfo" and "NonDev" come first.
    [[nodiscard]] bool LoadMailNotify(StoreMode mode, const char* keyword, std::string& text);
};

} // namespace Qvpf
