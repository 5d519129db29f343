// The SNMPv3 exchange's datagram socket over the network layer.
#include "devmgmt/snmp/internal/PmsV3Socket.h"

#include <new>

#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/net/DataGramSocket.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/PmsStatus.h"

int32_t CPmsV3Socket::open(const IPmcNetworkAddress& destination, uint16_t local_port,
                           bool broadcast, CPmsV3Socket** out)
{
    if (out == nullptr || destination.get_text() == nullptr)
        return kPmsBadArgument;
    CPmcOwned<CPmsV3Socket> self(new (std::nothrow) CPmsV3Socket);
    if (self == nullptr)
        return kPmsNoMemory;
    int32_t code = kPmsOk;
    self->m_destination.reset(
        pmc_create_network_address(destination.get_text(), destination.get_port(), &code));
    if (self->m_destination == nullptr)
        return code != kPmsOk ? code : kPmsBadArgument;
    DataGramSocket* socket = nullptr;
    code = pmc_create_datagram_socket(destination.get_protocol(), local_port, &socket);
    self->m_socket.reset(socket);
    if (code == kPmsOk && broadcast)
        code = self->m_socket->set_broadcast(true);
    if (code != kPmsOk)
        return code;
    *out = self.release();
    return kPmsOk;
}

CPmsV3Socket::~CPmsV3Socket() = default;

void CPmsV3Socket::destroy()
{
    delete this;
}

int32_t CPmsV3Socket::send(const uint8_t* bytes, int32_t length)
{
    return m_socket->send(bytes, length, m_destination.get());
}

int32_t CPmsV3Socket::receive(uint8_t* buffer, int32_t size, int32_t timeout_ms, int32_t* length,
                              IPmcNetworkAddress** from)
{
    return m_socket->receive(buffer, size, timeout_ms, length, from);
}
