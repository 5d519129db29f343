// Read-only file mappings and their views, over host memory maps of the open file.
#include "platform/WinFile.h"

#include <map>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/NoDestructor.h"
#include "platform/files/internal/HostFiles.h"
#include "platform/kernel/internal/HandleTable.h"

using namespace QvPlatform;

namespace {

// A mapping keeps its own descriptor: the file handle may be closed before the view is made.
class CMappingObject final : public CKernelObject
{
public:
    // Takes over the descriptor, which the destructor closes.
    CMappingObject(int fd, size_t size) : m_fd(fd), m_size(size) {}
    ~CMappingObject() override { ::close(m_fd); }
    CMappingObject(const CMappingObject&) = delete;
    CMappingObject& operator=(const CMappingObject&) = delete;

    const int m_fd;
    // How far views may reach, counted from the start of the file; fixed at creation and possibly
    // less than the whole file.
    const size_t m_size;
};

// Live views by base address, with their lengths for munmap.
struct CViews
{
    std::mutex lock;
    std::map<const void*, size_t> sizes;
};

CViews& Views()
{
    static QvPlatform::NoDestructor<CViews> views; // used to process exit
    return *views;
}

} // namespace

extern "C" HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect,
                                            DWORD maximumSizeHigh, DWORD maximumSizeLow,
                                            LPCWSTR name)
{
    // Only unnamed read-only mappings are made.
    if (protect != PAGE_READONLY || name != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int fd = DescriptorOfFileHandle(file);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // mmap needs a descriptor open for reading, so a write-only handle is refused here and not
    // first at the view.
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat facts
    {};
    // Folders and links opened as themselves have descriptors too, but only a regular file gets a
    // mapping.
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const uint64_t wanted = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    const uint64_t size = static_cast<uint64_t>(facts.st_size);
    // An empty file with a size asked for passes this test and fails at the next one with
    // ERROR_NOT_ENOUGH_MEMORY.
    if (size == 0 && wanted == 0) {
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    // A read-only mapping cannot grow its file.
    if (wanted > size) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The duplicate shares its position with the file handle; views are unaffected, since mmap is
    // given its offset.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return NewHandle(
        std::make_shared<CMappingObject>(own, static_cast<size_t>(wanted != 0 ? wanted : size)));
}

extern "C" LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh,
                                       DWORD offsetLow, SIZE_T bytesToMap)
{
    const auto object = FindHandleAs<CMappingObject>(mapping);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    const long page = ::sysconf(_SC_PAGESIZE);
    // mmap demands an offset on a page boundary. The length is compared with what remains, so no
    // sum can overflow, and the test before it keeps the subtraction from wrapping. Of 10000
    // bytes, offset 8192 leaves at most 1808.
    if (desiredAccess != FILE_MAP_READ || offset % static_cast<uint64_t>(page) != 0 ||
        offset > object->m_size || bytesToMap > object->m_size - offset) {
        SetLastError(desiredAccess != FILE_MAP_READ ? ERROR_ACCESS_DENIED
                                                    : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t length = bytesToMap != 0 ? bytesToMap : object->m_size - offset;
    // Happens when the offset is exactly the end of the mapping; mmap refuses a length of 0.
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The map holds the file by itself, so the view outlives the mapping handle.
    void* view =
        ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, object->m_fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    CViews& views = Views();
    std::lock_guard guard(views.lock);
    views.sizes[view] = length;
    SetLastError(ERROR_SUCCESS);
    return view;
}

extern "C" BOOL WINAPI UnmapViewOfFile(LPCVOID baseAddress)
{
    CViews& views = Views();
    // Held until the entry is erased. Once munmap returns, a new view may get the same address,
    // and its entry must wait or it would be erased in place of the old one.
    std::lock_guard guard(views.lock);
    // Only the exact base address of a view is found, not an address inside it.
    const auto it = views.sizes.find(baseAddress);
    if (it == views.sizes.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    ::munmap(const_cast<void*>(baseAddress), it->second);
    views.sizes.erase(it);
    return TRUE;
}
