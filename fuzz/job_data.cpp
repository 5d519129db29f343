// Fuzz target: the job data of a document from outside, by both routes: the 'QPDj' escape (and
// the other private escapes) through the escape dispatch, and the job's job-data file read at
// StartDoc. Nothing kept may be larger than the input, every render escape handed on must lie
// inside it, and a file read whole is gone afterwards.
//
// Input: byte 0 picks the route (low bits modulo 3: 0 'QPDj', 1 the file, 2 a private code chosen
// by byte 1 with the output size of byte 2) and, with its top bit, create-job mode; byte 3 on is
// the container or escape input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/util/FileHelpers.h"
#include "fuzz/FuzzSetUp.h"
#include "render/base/COemPDEV.h"
#include "render/base/DocumentInfoUni.h"
#include "render/job/CEscapeStreamData.h"
#include "render/escape/CEscapeBase.h"
#include "platform/WinFile.h"

namespace {

size_t g_limit = 0;

ULONG CheckedEscape(SURFOBJ*, ULONG, ULONG cjIn, PVOID pvIn, ULONG, PVOID)
{
    if (cjIn > g_limit || (cjIn != 0 && pvIn == nullptr))
        std::abort();
    // Touch every byte handed on: the sanitizer sees a read outside the block.
    volatile BYTE sum = 0;
    for (ULONG i = 0; i < cjIn; ++i)
        sum = sum + static_cast<const BYTE*>(pvIn)[i];
    return cjIn % 3 == 0 ? 0xFFFFFFFF : 1;
}

void CheckKept(const Qvpf::DocumentInfoUni& info, size_t size)
{
    using Qvpf::EJobInfoSide;
    for (EJobInfoSide side : {EJobInfoSide::FaxCoverSheet, EJobInfoSide::FeaturePairs,
                              EJobInfoSide::MarkingData, EJobInfoSide::MarkingData2})
        if (info.jobInfo.SideBuffer(side).size() > size)
            std::abort();
    if (info.pendingEscapeData.size() > size)
        std::abort();
}

constexpr ULONG kCodes[] = {0x5150446A, 0x5150446C, 0x5150446D, 0x5150446E,
                            0x5150446F, 0x51565056, 8,          0x5007};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t route = (data[0] & 0x7F) % 3;
    const std::vector<BYTE> input(data + 3, data + size);
    g_limit = input.size();

    Qvpf::COemPDEVUni oem;
    oem.SetDocumentInfo(std::make_unique<Qvpf::DocumentInfoUni>());
    if ((data[0] & 0x80) != 0)
        oem.SetCreateJobMode(1);
    DEVOBJ devobj{};
    devobj.pdevOEM = &oem;
    SURFOBJ surface{};
    surface.dhpdev = reinterpret_cast<DHPDEV>(&devobj);
    // The input in a block of its own size, so that any read past it is seen.
    std::unique_ptr<BYTE[]> in(new BYTE[input.size() + 1]);
    std::copy(input.begin(), input.end(), in.get());

    if (route == 0 || route == 2) {
        const ULONG code = route == 0 ? 0x5150446A : kCodes[data[1] % std::size(kCodes)];
        const ULONG cjOut = data[2];
        std::unique_ptr<BYTE[]> out(new BYTE[cjOut + 1]);
        (void)Qvpf::CEscapeBase(&CheckedEscape)
            .Dispatch(&surface, code, static_cast<ULONG>(input.size()), in.get(), cjOut,
                      cjOut != 0 ? out.get() : nullptr);
    } else {
        std::u16string path;
        QvFuzz::RequireSetUp(Qvpf::GetTempFolderPath(path), "no temporary folder");
        path += u"fuzz.fif";
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        QvFuzz::RequireSetUp(file != INVALID_HANDLE_VALUE, "the job-data file cannot be made");
        DWORD written = 0;
        const bool whole =
            (input.empty() ||
             WriteFile(file, in.get(), static_cast<DWORD>(input.size()), &written, nullptr)) &&
            written == input.size();
        CloseHandle(file);
        QvFuzz::RequireSetUp(whole, "the job-data file cannot be written");
        const Qvpf::RenderEscapeRoute escapes{&surface, &CheckedEscape};
        const int32_t read =
            Qvpf::CEscapeStreamData().LoadFile(nullptr, *oem.GetDocumentInfo(), path, escapes);
        if (read != static_cast<int32_t>(input.size()) ||
            GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            std::abort();
    }
    if (oem.GetDocumentInfo() != nullptr)
        CheckKept(*oem.GetDocumentInfo(), input.size());
    return 0;
}
