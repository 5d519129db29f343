// UUIDs from an injectable source, and their RPC text form.
#include "platform/WinRpc.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <random>

#include <sys/random.h>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuRpc.h"
#include "platform/kernel/internal/Machine.h"

namespace {

struct CGuidState
{
    std::mutex lock;
    std::function<GUID()> source; // empty: random
};

CGuidState& State()
{
    static QvPlatform::NoDestructor<CGuidState> state(QvPlatform::kSetUp, [](CGuidState* s) {
        // The hook uses the pointer it was handed, as State() is still being initialised at this
        // point. After a reset UuidCreate gives random identifiers again.
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->source = nullptr;
        });
    });
    return *state;
}

GUID RandomGuid()
{
    unsigned char bytes[16];
    // The kernel's generator directly: OpenSSL's would first set up its provider set, which
    // costs a driver process millions of instructions for one identifier.
    if (getrandom(bytes, sizeof(bytes), 0) != static_cast<ssize_t>(sizeof(bytes))) {
        // Reached when the kernel call fails or delivers fewer than 16 bytes; all of them are then
        // drawn again, so no byte is left unset.
        std::random_device device;
        for (auto& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    // Byte 6 becomes the high byte of Data3, so the third group of the text begins with 4: 0xA7
    // turns into 0x47.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    // Byte 8 becomes Data4[0]. Its top two bits are forced to 10, so the fourth group begins with
    // 8, 9, a or b: 0xFF turns into 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    GUID guid{};
    // The bytes are joined most significant first, so the text form shows them in the order they
    // were drawn.
    guid.Data1 =
        (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return guid;
}

// Reads count hex digits; false at the first that is not one.
bool ReadHex(const WCHAR* text, int count, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        const int d = QvPlatform::HexDigitValue(text[i]);
        if (d < 0)
            return false;
        // Each digit moves the earlier ones up by four bits: "1f" gives 1, then 0x1F. Eight digits
        // just fill the 32 bits, so count must not be larger.
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return true;
}

} // namespace

namespace QvEmu {

// An empty function brings the random identifiers back.
void SetGuidSource(std::function<GUID()> source)
{
    CGuidState& s = State();
    std::lock_guard guard(s.lock);
    s.source = std::move(source);
}

} // namespace QvEmu

extern "C" RPC_STATUS WINAPI UuidCreate(UUID* uuid)
{
    if (uuid == nullptr)
        return RPC_S_INVALID_ARG;
    std::function<GUID()> source;
    {
        CGuidState& s = State();
        std::lock_guard guard(s.lock);
        // Copied so that it runs without the lock; a source that calls SetGuidSource would
        // otherwise deadlock.
        source = s.source;
    }
    *uuid = source ? source() : RandomGuid();
    return RPC_S_OK;
}

extern "C" RPC_STATUS WINAPI UuidToStringW(const UUID* uuid, RPC_WSTR* stringUuid)
{
    if (uuid == nullptr || stringUuid == nullptr)
        return RPC_S_INVALID_ARG;
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    // 32 digits, 4 hyphens and the NUL make 37. The caller owns the array and gives it back
    // through RpcStringFreeW, whose delete[] matches this new[].
    auto* text = new (std::nothrow) WCHAR[37];
    if (text == nullptr)
        return RPC_S_OUT_OF_MEMORY;
    WCHAR* out = text;
    // Writes a fixed number of digits, highest first, keeping leading zeros: put(0x0A, 2) writes
    // "0a".
    auto put = [&out](uint32_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *out++ = kDigits[(value >> shift) & 0xF];
    };
    put(uuid->Data1, 8);
    *out++ = u'-';
    put(uuid->Data2, 4);
    *out++ = u'-';
    put(uuid->Data3, 4);
    *out++ = u'-';
    put(uuid->Data4[0], 2);
    put(uuid->Data4[1], 2);
    *out++ = u'-';
    for (int i = 2; i < 8; ++i)
        put(uuid->Data4[i], 2);
    *out = 0;
    *stringUuid = text;
    return RPC_S_OK;
}

extern "C" RPC_STATUS WINAPI UuidFromStringW(RPC_WSTR stringUuid, UUID* uuid)
{
    if (uuid == nullptr)
        return RPC_S_INVALID_ARG;
    // A null text is no error: it stands for the nil UUID.
    if (stringUuid == nullptr) {
        *uuid = GUID{};
        return RPC_S_OK;
    }
    // The length is tested first, so the hyphen checks and all the reads below stay inside the 36
    // characters.
    if (QvPlatform::WideLength(stringUuid) != 36 || stringUuid[8] != u'-' ||
        stringUuid[13] != u'-' || stringUuid[18] != u'-' || stringUuid[23] != u'-')
        return RPC_S_INVALID_STRING_UUID;
    uint32_t data1 = 0, data2 = 0, data3 = 0, byte = 0;
    // Parsed into a local value, so the caller's UUID is unchanged when a digit turns out to be
    // wrong.
    GUID parsed{};
    if (!ReadHex(stringUuid, 8, data1) || !ReadHex(stringUuid + 9, 4, data2) ||
        !ReadHex(stringUuid + 14, 4, data3))
        return RPC_S_INVALID_STRING_UUID;
    parsed.Data1 = data1;
    parsed.Data2 = static_cast<WORD>(data2);
    parsed.Data3 = static_cast<WORD>(data3);
    // Where the digit pairs of Data4 start: two in the fourth group at 19 and 21, then six from 24
    // on, past the hyphen at 23.
    static constexpr int kByteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(stringUuid + kByteAt[i], 2, byte))
            return RPC_S_INVALID_STRING_UUID;
        parsed.Data4[i] = static_cast<BYTE>(byte);
    }
    *uuid = parsed;
    return RPC_S_OK;
}

extern "C" RPC_STATUS WINAPI RpcStringFreeW(RPC_WSTR* string)
{
    if (string == nullptr)
        return RPC_S_INVALID_ARG;
    // Deleting null does nothing, and the pointer is cleared afterwards, so freeing the same
    // variable twice is harmless.
    delete[] * string;
    *string = nullptr;
    return RPC_S_OK;
}
