// The logger's sinks and their factories.
#include "devmgmt/log/internal/CPmcLogSinks.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "devmgmt/log/internal/CPmcLogCategory.h"
#include "platform/WinFile.h"
#include "platform/WinNls.h"

namespace {

// The property that carries the log file's path; the spelling is part of the key, so property sets
// must use it exactly.
constexpr const char* kPathProperty = "ExtentionName";

// Converts from the system's ANSI code page. The first call only measures, and its length includes
// the terminator: "a.log" gives 6, and the final resize keeps 5. A length of 1 is an empty text
// and 0 a failed conversion; both return an empty string.
std::u16string to_wide(const char* text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1)
        return {};
    std::u16string wide(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

bool answers(const char* iid, const char* wanted)
{
    // The comparison is exact, so an identifier in upper-case digits does not match.
    return std::strcmp(iid, wanted) == 0;
}

} // namespace

// ---- CPmcLogStdoutSink

CPmcLogStdoutSink::CPmcLogStdoutSink(std::string display_name)
    : m_display_name(std::move(display_name))
{}

int32_t CPmcLogStdoutSink::query_interface(const char* iid, void** out)
{
    void* found = nullptr;
    if (iid && out) {
        // The result travels as a void pointer, so each branch casts to the very interface asked
        // for; the caller will read the address as that type.
        if (answers(iid, kPmcLogObjectIid))
            found = static_cast<IPmcLogObject*>(this);
        else if (answers(iid, kPmcLogSinkIid))
            found = static_cast<IPmcLogSink*>(this);
    }
    return pmc_log_answer_query(iid, out, found);
}

int32_t CPmcLogStdoutSink::write(const char* line)
{
    // The line is passed as an argument, not as the format, so percent signs in a message are
    // printed unchanged.
    std::printf("%s\n", line);
    // Without the flush, lines could sit in the buffer when output goes to a pipe or file.
    std::fflush(stdout);
    return kPmcLogOk;
}

// ---- CPmcLogFileSink

CPmcLogFileSink::CPmcLogFileSink(std::string display_name) : m_display_name(std::move(display_name))
{}

CPmcLogFileSink::~CPmcLogFileSink()
{
    close_file();
}

int32_t CPmcLogFileSink::query_interface(const char* iid, void** out)
{
    void* found = nullptr;
    if (iid && out) {
        // The object identifier is answered through the IPmcLogSink base, while the file
        // identifier gives the address of the IPmcLogFileSink base, which may differ.
        if (answers(iid, kPmcLogObjectIid))
            found = static_cast<IPmcLogObject*>(static_cast<IPmcLogSink*>(this));
        else if (answers(iid, kPmcLogSinkIid))
            found = static_cast<IPmcLogSink*>(this);
        else if (answers(iid, kPmcLogFileSinkIid))
            found = static_cast<IPmcLogFileSink*>(this);
    }
    return pmc_log_answer_query(iid, out, found);
}

int32_t CPmcLogFileSink::set_max_file_size(uint64_t bytes)
{
    CPmcLockGuard guard(m_lock);
    // Takes effect at the next write; a file already over the new limit is not touched until then.
    m_max_file_size = bytes;
    return kPmcLogOk;
}

int32_t CPmcLogFileSink::set_file_path(const char* path)
{
    if (!path)
        return kPmcLogBadArgument;
    CPmcLockGuard guard(m_lock);
    // Only the old file is closed here. The new path is opened by the next write, so a path that
    // cannot be opened is reported there.
    close_file();
    m_path = to_wide(path);
    return kPmcLogOk;
}

void CPmcLogFileSink::close_file()
{
    if (m_file) {
        CloseHandle(m_file);
        // A null handle tells write() to open the file again and makes a second close do nothing.
        m_file = nullptr;
    }
}

// Opens m_path for writing and stores the handle and size only after every step has succeeded, so
// a failure leaves the sink closed. Without truncate, existing content is kept and its size counts
// towards the limit.
bool CPmcLogFileSink::open_file(bool truncate)
{
    if (m_path.empty())
        return false;
    // Others may read the log while it is open, but not write, rename or delete it.
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(m_path.c_str()), GENERIC_WRITE,
                              FILE_SHARE_READ, nullptr, truncate ? CREATE_ALWAYS : OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with this value, not null, so it must not reach m_file, where it
    // would pass for an open file.
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    LARGE_INTEGER zero{};
    if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, zero, nullptr, FILE_END)) {
        CloseHandle(file);
        return false;
    }
    m_file = file;
    m_current_size = static_cast<uint64_t>(size.QuadPart);
    return true;
}

int32_t CPmcLogFileSink::write(const char* line)
{
    CPmcLockGuard guard(m_lock);
    if (!m_file && !open_file(false))
        return kPmcLogCannotOpenFile;
    // Lines end in CR LF, as a text-mode file writes them; the cost counts both.
    const size_t length = std::strlen(line);
    const uint64_t cost = static_cast<uint64_t>(length) + 2;
    // A line that would not fit even into an empty file is refused before the rollover, so it
    // cannot push the current log out to the backup.
    if (m_max_file_size < cost)
        return kPmcLogLineTooLarge;
    // With a limit of 100 and 95 bytes in the file, a line of 3 characters costs 5 and still fits
    // exactly; one of 4 costs 6 and starts a new file.
    if (m_current_size + cost > m_max_file_size) {
        // The handle must be closed first, because its share mode would block the rename.
        close_file();
        if (GetFileAttributesW(reinterpret_cast<LPCWSTR>(m_path.c_str())) !=
            INVALID_FILE_ATTRIBUTES) {
            const std::u16string backup = m_path + u".bak";
            // MoveFileExW without flags does not replace an existing file, so the previous backup
            // has to go first. One backup is kept; on the first rollover there is nothing to
            // delete and the failure does no harm.
            DeleteFileW(reinterpret_cast<LPCWSTR>(backup.c_str()));
            MoveFileExW(reinterpret_cast<LPCWSTR>(m_path.c_str()),
                        reinterpret_cast<LPCWSTR>(backup.c_str()), 0);
        }
        if (!open_file(true))
            return kPmcLogCannotOpenFile;
        m_current_size = 0;
    }
    std::string text(line, length);
    // Text and line ending go out in a single call.
    text += "\r\n";
    DWORD written = 0;
    const BOOL ok =
        WriteFile(m_file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    FlushFileBuffers(m_file);
    // Counts the bytes really written, so the size stays right after a partial write.
    m_current_size += written;
    return ok ? kPmcLogOk : kPmcLogCannotOpenFile;
}

// ---- CPmcLogNullSink

int32_t CPmcLogNullSink::query_interface(const char* iid, void** out)
{
    void* found = nullptr;
    if (iid && out) {
        if (answers(iid, kPmcLogObjectIid))
            found = static_cast<IPmcLogObject*>(static_cast<IPmcLogSink*>(this));
        else if (answers(iid, kPmcLogSinkIid))
            found = static_cast<IPmcLogSink*>(this);
        else if (m_file && answers(iid, kPmcLogFileSinkIid))
            found = static_cast<IPmcLogFileSink*>(this);
    }
    return pmc_log_answer_query(iid, out, found);
}

IPmcLogSink* CPmcLogNullSink::standard()
{
    // Shared by all callers and not owned by the manager, so this pointer survives a reset.
    static CPmcLogNullSink sink(false);
    return &sink;
}

IPmcLogSink* CPmcLogNullSink::file()
{
    static CPmcLogNullSink sink(true);
    return &sink;
}

// ---- factories

namespace {

std::unique_ptr<IPmcLogSink> create_stdout(const char* display_name, const IPmcLogPropertySet*)
{
    if (!display_name)
        return nullptr;
    return std::make_unique<CPmcLogStdoutSink>(display_name);
}

std::unique_ptr<IPmcLogSink> create_file(const char* display_name,
                                         const IPmcLogPropertySet* properties)
{
    if (!display_name)
        return nullptr;
    auto sink = std::make_unique<CPmcLogFileSink>(display_name);
    if (properties) {
        const char* path =
            properties->has_property(kPathProperty) ? properties->get_text(kPathProperty) : nullptr;
        // A property set without a usable path gives no sink, and the manager then falls back to
        // the file null sink. With no property set at all, the sink is made and its path can be
        // set later.
        if (!path)
            return nullptr;
        (void)sink->set_file_path(path);
    }
    return sink;
}

} // namespace

const CPmcLogSinkFactory& pmc_log_stdout_factory()
{
    static const CPmcLogSinkFactory factory{"stdout", create_stdout, CPmcLogNullSink::standard};
    return factory;
}

const CPmcLogSinkFactory& pmc_log_file_factory()
{
    static const CPmcLogSinkFactory factory{"file", create_file, CPmcLogNullSink::file};
    return factory;
}
