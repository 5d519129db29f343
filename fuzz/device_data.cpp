// Fuzz target: a printer model's device-data pair as the render module opens and reads it: every
// object of every kind read here by index and by key, the information block's fields and strings.
//
// Input: bytes 0-3 (little-endian) the length of the .DDD file, then the .DDD bytes, then the
// .cdd bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/FuzzSetUp.h"
#include "render/devicedata/DdFile.h"
#include "render/devicedata/DdObject.h"
#include "platform/WinFile.h"

namespace {

using namespace Qvpf;

bool WriteWhole(const char16_t* path, const uint8_t* data, size_t size)
{
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) != FALSE;
    CloseHandle(file);
    return ok;
}

void ReadEverything(DdFile& ddd, DdFile& cdd)
{
    for (uint16_t kind :
         {kDdKindTrayByNumber, kDdKindTrayBySetting, kDdKindPaper, kDdKindFont, kDdKindGeometry}) {
        const uint16_t count = CountDdObjects(&ddd, kind);
        // Bounded work: the first objects and the keys they carry.
        for (uint16_t i = 1; i <= count && i <= 64; ++i) {
            std::unique_ptr<DdObject> object;
            if (ReadDdObject(i % 2 == 0, &ddd, &cdd, kind, i, object) == kDdOk) {
                std::unique_ptr<DdObject> again;
                (void)ReadDdObjectByKey(false, &ddd, &cdd, kind, object->key, again);
                DdPair a, b;
                (void)GetDdAreaPair(object.get(), &a, &b);
                uint16_t length = 0, type = 0;
                const void* value = nullptr;
                (void)GetDdListItem(object.get(), 1, &length, &type, &value);
            }
        }
    }
    for (uint16_t field = 0; field < kDdInfoFieldCount; ++field) {
        (void)GetInfoFieldValue(&ddd, field, 2, 1);
        (void)GetInfoFieldString(&ddd, field, 0);
        (void)GetInfoFieldString(&cdd, field, 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t dddSize = 0;
    std::memcpy(&dddSize, data, 4);
    data += 4;
    size -= 4;
    if (dddSize > size)
        return 0;
    QvFuzz::RequireSetUp(WriteWhole(u"C:\\Fuzz\\model.DDD", data, dddSize) &&
                             WriteWhole(u"C:\\Fuzz\\model.cdd", data + dddSize, size - dddSize),
                         "the input files cannot be written");
    DdFile ddd;
    DdFile cdd;
    if (OpenDeviceDataFiles(u"C:\\Fuzz\\model.DDD", &ddd, &cdd) == kDdOk)
        ReadEverything(ddd, cdd);
    CloseDdFile(&cdd);
    CloseDdFile(&ddd);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzz::RequireSetUp(CreateDirectoryW(u"C:\\Fuzz", nullptr) != FALSE ||
                             GetLastError() == ERROR_ALREADY_EXISTS,
                         "the input's folder cannot be made");
    return 0;
}
