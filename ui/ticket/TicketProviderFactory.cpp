// The class factory's way to the print-ticket provider: none is served yet.
#include "ui/ticket/TicketProviderFactory.h"

namespace Qvpf {

HRESULT CreateTicketProvider(REFIID, void** object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace Qvpf
