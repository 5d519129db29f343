// The debug log's process-wide settings and shared streams, seen by the log's own files only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>

#include "core/util/CHandleOwner.h"

namespace Qvpf {

// An 8-bit output stream buffer appending to one file in text mode: each '\n' is written as
// CR LF. Bytes are kept until sync or Close.
class CLogFileBuffer : public std::streambuf
{
public:
    [[nodiscard]] bool IsOpen() const { return static_cast<bool>(m_file); }
    // Takes over an open file handle; false (the handle closed) when one is already open.
    bool Attach(CFileHandle file);
    // Writes what is pending and closes the file.
    void Close();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void Flush();

    CFileHandle m_file;
    std::string m_pending;
};

// 0 off, 1 enabler mode, 2 configuration-file mode.
enum class ELogMode : int32_t
{
    Off = 0,
    Enabler = 1,
    ConfigFile = 2,
};

struct CLogState
{
    // Held from the start to the end of every log entry and around every change of the settings:
    // entries of different threads never interleave, and the shared streams have one user.
    std::recursive_mutex lock;

    std::u16string configPath;
    std::u16string destinationFolder;
    // Read without the lock by the entry points' flag test.
    std::atomic<uint32_t> flags{0};
    int32_t expiryTime = 0;
    std::u16string enablerPath;
    bool enablerRan = false;
    // Set once the first entry has made the selection; read without the lock.
    std::atomic<bool> probeDone{false};
    bool enablerValid = false;
    bool enablerMissing = false;
    bool configRead = false;
    ELogMode mode = ELogMode::Off;
    // Made for the first entry that writes: a stream buffer's locale is the process's first, and
    // a process whose log stays off never needs one.
    struct CStreams
    {
        CLogFileBuffer enabler;
        CLogFileBuffer config;
    };
    std::unique_ptr<CStreams> streams;
    std::u16string driveRoot;

    CStreams& Streams()
    {
        if (!streams)
            streams = std::make_unique<CStreams>();
        return *streams;
    }
};

// The one instance of the process.
CLogState& LogState();

} // namespace Qvpf
