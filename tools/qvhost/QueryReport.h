// qvhost's report of the escape query service, as an outside settings component uses it.
#pragma once

namespace QvHost {

// Holding the Unidrv core's device-data mutex, opens a query session on a device context of the
// sample printer, reads the item block (a few items with their request ids), changes two items
// and the margins, commits, and prints the printer's defaults before and after; false when the
// printer or its device context cannot be opened.
bool ShowQueryService();

} // namespace QvHost
