// A network address the library sends to or hears from: text, protocol and port.
#pragma once

#include <cstdint>

class CPmsOctetBuffer;

class IPmcNetworkAddress
{
public:
    // 32-bit signed: the exported option classes take it as it stands.
    enum class EProtocol : int32_t
    {
        None = 0,
        IPv4 = 1,
        IPX = 2,
        Reserved = 3, // accepted by the exported interface, served by no operation
        IPv6 = 4,
    };

    // Deleting destructor: the holder ends an address by deleting it.
    virtual ~IPmcNetworkAddress() = default;
    // Sets the text (characters "A" to "F" lowered) after finding its protocol; the port stays.
    // -2 for a null text or one whose protocol differs from a protocol already set; the socket
    // service's failure otherwise. A failure changes nothing.
    virtual int32_t set_address_text(const char* text) = 0;
    // Sets text, protocol and port without testing the protocol against the text; protocol
    // None and port 0 keep the current ones. -2 for a null text, -3 without memory.
    virtual int32_t set_address(const char* text, EProtocol protocol, uint16_t port) = 0;
    // The object's own text buffer, lent.
    [[nodiscard]] virtual const CPmsOctetBuffer* get_address_buffer() const = 0;
    // A copy of the text in *text (the caller owns it), and the protocol and port when asked.
    // -2 for a null text out, -3 when the copy fails.
    virtual int32_t get_address(CPmsOctetBuffer** text, EProtocol* protocol = nullptr,
                                uint16_t* port = nullptr) const = 0;
    virtual int32_t set_protocol(EProtocol protocol) = 0;
    // Host byte order; 0 means no port.
    virtual int32_t set_port(uint16_t port) = 0;
    [[nodiscard]] virtual EProtocol get_protocol() const = 0;
    [[nodiscard]] virtual uint16_t get_port() const = 0;
    // Same host, same protocol, and the other's port 0 or equal to this one's; so not
    // symmetric. False for a null other or when a text cannot be normalised.
    [[nodiscard]] virtual bool equals(const IPmcNetworkAddress* other) const = 0;
    // A new address with the same text, protocol and port in *out; -2 for a null out or when
    // memory runs out.
    virtual int32_t clone(IPmcNetworkAddress** out) const = 0;
    // True when the socket service gives the text a protocol.
    [[nodiscard]] virtual bool is_valid() const = 0;
    // Replaces the text by its canonical form; the service's failure keeps the old text.
    virtual int32_t normalize() = 0;
    // Zero-terminated text, null when empty; valid until the text changes.
    [[nodiscard]] virtual const char* get_text() const = 0;
};
