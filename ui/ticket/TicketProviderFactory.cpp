// The class factory's way to the print-ticket provider.
#include "ui/ticket/TicketProviderFactory.h"

#include "platform/base/ComObject.h"
#include "ui/ticket/COemPTProvider.h"

namespace Qvpf {

HRESULT CreateTicketProvider(REFIID riid, void** object)
{
    return CreateAndQuery<COemPTProvider>(riid, object);
}

} // namespace Qvpf
