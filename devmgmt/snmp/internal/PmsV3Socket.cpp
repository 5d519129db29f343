// The SNMPv3 exchange's datagram socket over the network layer.
#include "devmgmt/snmp/internal/PmsV3Socket.h"

#include <new>
#include <utility>

#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/net/DataGramSocket.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/PmsStatus.h"

int32_t CPmsV3Socket::open(const IPmcNetworkAddress& destination, uint16_t local_port,
                           bool broadcast, CPmsV3Socket** out)
{
    if (out == nullptr || destination.get_text() == nullptr)
        return kPmsBadArgument;
    // self owns the half-made socket, so each early return below ends it and leaves *out
    // unwritten.
    CPmcOwned<CPmsV3Socket> self(new (std::nothrow) CPmsV3Socket);
    if (self == nullptr)
        return kPmsNoMemory;
    int32_t code = kPmsOk;
    // A copy of the address, so destination may end before the socket does.
    self->m_destination.reset(
        pmc_create_network_address(destination.get_text(), destination.get_port(), &code));
    if (self->m_destination == nullptr)
        return code != kPmsOk ? code : kPmsBadArgument;
    self->m_protocol = destination.get_protocol();
    DataGramSocket* socket = nullptr;
    code = pmc_create_datagram_socket(destination.get_protocol(), local_port, &socket);
    // Owned before the code is looked at, so a socket handed out beside a failure is released too.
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

int32_t CPmsV3Socket::retarget(const IPmcNetworkAddress& destination)
{
    // The system socket was made for one protocol and cannot change it; lend closes it and opens
    // another in that case.
    if (destination.get_text() == nullptr || destination.get_protocol() != m_protocol)
        return kPmsBadArgument;
    int32_t code = kPmsOk;
    CPmcOwned<IPmcNetworkAddress> to(
        pmc_create_network_address(destination.get_text(), destination.get_port(), &code));
    if (to == nullptr)
        return code != kPmsOk ? code : kPmsBadArgument;
    m_destination = std::move(to);
    return kPmsOk;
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

// ---- CPmsV3SocketKeeper

CPmsV3Socket* CPmsV3SocketKeeper::lend(const IPmcNetworkAddress& destination, int32_t* code)
{
    *code = kPmsOk;
    const std::lock_guard<std::mutex> guard(m_lock);
    // Null with code 0 is no failure: CPmsNetSnmpTransport::open then opens a socket of its own.
    if (m_lent)
        return nullptr;
    if (m_socket != nullptr && m_socket->protocol() != destination.get_protocol())
        m_socket.reset();
    if (m_socket != nullptr) {
        // A refused destination leaves the kept socket unlent and with its old destination, so the
        // next loan can still use it.
        if (*code = m_socket->retarget(destination); *code != kPmsOk)
            return nullptr;
    } else {
        CPmsV3Socket* socket = nullptr;
        *code = CPmsV3Socket::open(destination, 0, false, &socket);
        m_socket.reset(socket);
        if (*code != kPmsOk) {
            m_socket.reset();
            return nullptr;
        }
    }
    // Set on success alone: after a null the borrower has no keeper to give back to, and a set
    // flag would block the socket for good.
    m_lent = true;
    return m_socket.get();
}

void CPmsV3SocketKeeper::give_back(bool failed)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_lent = false;
    // Closing it here makes the next lend open a fresh one, whose port may differ.
    if (failed)
        m_socket.reset();
}
