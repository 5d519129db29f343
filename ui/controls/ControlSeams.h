// What the controls call of the parts of the framework still to come: the restore-defaults
// commands. Each answers as though nothing ran.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinUser.h"

namespace Qvpf {

class CCtrlBase;
class CSystemUIInfo;
class IDataMgr;

namespace ControlSeams {

// The feature groups whose defaults a button restores.
enum class EDefaultsGroup
{
    Page,        // the features of the page
    FuncID1646,  // the group of function id 1646
    PaperOutput, // the paper and output features
};

// The defaults of the group on the page (`pageName`) of a sheet of `sheetKind`: the commands
// are not built yet, so nothing changes (0).
int64_t RestoreDefaults(EDefaultsGroup group, IDataMgr* data, int32_t sheetKind,
                        const std::string& pageName);
// Every feature's default (`flag` as the command takes it): nothing changes yet (0).
int64_t RestoreAllDefaults(IDataMgr* data, int32_t sheetKind, int32_t flag);

} // namespace ControlSeams

} // namespace Qvpf
