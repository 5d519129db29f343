// What the user interface keeps per printer: nothing yet, so nothing to clear or record.
#include "ui/common/PrinterState.h"

namespace Qvpf {

bool CPerPrinterCleanup(HANDLE)
{
    return false;
}

void StoreCustomizedDriverFlag(CDriverCustomizeInfo&) {}

} // namespace Qvpf
