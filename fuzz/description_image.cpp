// Fuzz target: a block of bytes as a compiled description (a cache file or printer data), its
// queries and its import into a tree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CDxdTree.h"
#include "core/description/DxdImage.h"

namespace {

using namespace Qvpf;

// Asks what the features ask of every entry, for the first entries of the image.
void Query(const CDeviceDescription_PlugIn_bin& d)
{
    const uint32_t nodes = std::min<uint32_t>(d.GetImage().NodeCount(), 512);
    for (uint32_t i = 0; i < nodes + 2; ++i) {
        const DxdNodeRef ref{0, i};
        const char* value = d.GetNodeValue(&ref);
        DxdNodeRef found;
        const char* const* values = nullptr;
        DWORD count = 0;
        std::vector<DxdNodeRef> refs;
        std::vector<std::string> strings;
        (void)d.GetValues(&ref, &values, &count, "*Option:", false);
        (void)d.GetValues(&ref, &values, &count, "*", true);
        for (DWORD k = 0; k < count; ++k)
            (void)d.FindNode(&ref, &found, "*Option:", values[k]);
        (void)d.FindNodes(&ref, "*Name:", refs);
        (void)d.GetChildValues(&ref, strings, "*", true);
        (void)d.FindNthNode(&ref, &found, "*Value:", 1);
        (void)d.GetValueOf(&ref, &value, &count, "*DefaultOption:", 0);
        if (value) {
            (void)d.FindNode(nullptr, &found, "*Feature:", value);
            (void)d.SplitValue(value, strings);
        }
        (void)d.GetFirstChild(&ref, &found);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = std::as_bytes(std::span(data, size));
    {
        const CDeviceDescription_PlugIn_bin d(LoadDxdImageBuffer(bytes));
        Query(d);
    }
    CDxdTree tree;
    tree.LoadBuffer(bytes);
    try {
        const std::unique_ptr<DxdImage> image = BuildDxdImage(tree);
        if (!image->HasTables() || !LoadDxdImageBuffer(image->Bytes())->HasTables())
            std::abort();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
