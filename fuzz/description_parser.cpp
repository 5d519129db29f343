// Fuzz target: one description file, text or compiled, through the parser and the image builder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "core/description/CDxdTree.h"
#include "core/description/DxdImage.h"
#include "core/util/CQvFile.h"
#include "platform/WinFile.h"
#include "platform/emu/Machine.h"

namespace {

constexpr char16_t kPath[] = u"C:\\fuzz\\input.dxd";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    (void)SHCreateDirectoryExW(nullptr, u"C:\\fuzz", nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        Qvpf::CQvFile file;
        if (!file.Open(kPath, Qvpf::CQvFile::kModeWrite))
            std::abort();
        if (file.Write(std::as_bytes(std::span(data, size))) != size)
            std::abort();
    }
    Qvpf::CDxdTree tree;
    try {
        tree.Load(kPath);
    } catch (const std::invalid_argument&) {
        // Parse errors stop the parse; what was merged stays and still compiles.
    }
    try {
        const std::unique_ptr<Qvpf::DxdImage> image = Qvpf::BuildDxdImage(tree);
        // Whatever the builder makes must pass the loader's validation.
        if (!image->HasTables() || !Qvpf::LoadDxdImageBuffer(image->Bytes())->HasTables())
            std::abort();
    } catch (const std::invalid_argument&) {
        // More distinct strings than an image can index.
    }
    return 0;
}
