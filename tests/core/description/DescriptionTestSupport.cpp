// Helpers of the description tests.
#include "tests/core/description/DescriptionTestSupport.h"

#include <stdexcept>

#include "platform/emu/EmuMachine.h"
#include "tests/support/TestFiles.h"

namespace QvTest {

// Turns description text into strings and bytes that tests can compare. Text is written to a file
// on the test machine, parsed by path into a tree, and then dumped as nested text or compiled into
// an image. The tree and image dumps share one notation, so their results can be compared
// directly. ParseAndDump and CompileText both use the name main.dxd.
std::u16string WriteDescriptionFile(std::u16string_view name, std::string_view text)
{
    std::u16string path(kDriverDir);
    path += name;
    WriteHostFile(path, text);
    return path;
}

std::string DumpList(const Qvpf::CParseNode* placeholder)
{
    std::string out;
    // Starting at GetNext skips the placeholder that heads a list, at each depth, so a block
    // without entries prints as "{}".
    for (const Qvpf::CParseNode* e = placeholder->GetNext(); e; e = e->GetNext()) {
        if (!out.empty())
            out += ';';
        out += e->GetKeyword() + "=" + e->GetValue();
        if (e->GetFirstChild())
            out += "{" + DumpList(e->GetFirstChild()) + "}";
    }
    return out;
}

std::string DumpTree(const Qvpf::CDxdTree& tree)
{
    return DumpList(tree.GetRoot());
}

std::string ParseAndDump(std::string_view text)
{
    const std::u16string path = WriteDescriptionFile(u"main.dxd", text);
    try {
        const Qvpf::CDxdTree tree(path);
        return DumpTree(tree);
    } catch (const std::invalid_argument& e) {
        return std::string("error: ") + e.what();
    }
}

std::vector<uint8_t> CompileText(std::string_view text)
{
    const Qvpf::CDxdTree tree(WriteDescriptionFile(u"main.dxd", text));
    const std::unique_ptr<Qvpf::DxdImage> image = Qvpf::BuildDxdImage(tree);
    const auto bytes = image->Bytes();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    return {p, p + bytes.size()};
}

namespace {

std::string DumpImageList(const Qvpf::DxdImage& image, uint32_t start)
{
    std::string out;
    // Keyword index 0 ends a list, and the count bounds the walk, so an image without nodes gives
    // an empty string.
    for (uint32_t i = start; i < image.NodeCount() && image.KeywordIndex(i) != 0; ++i) {
        if (!out.empty())
            out += ';';
        out += std::string(image.KeywordOf(i)) + "=" + image.ValueOf(i);
        if (image.FirstChild(i) != 0)
            out += "{" + DumpImageList(image, image.FirstChild(i)) + "}";
    }
    return out;
}

} // namespace

std::string DumpImage(const Qvpf::DxdImage& image)
{
    return DumpImageList(image, 1);
}

std::vector<std::u16string> SampleDescriptionFiles()
{
    const auto samples = SourceDir() / "samples";
    std::vector<std::u16string> files;
    for (const char* name : {"QVVantorC7.dxd", "QVVantorC7.dxdt"})
        files.push_back(QvEmu::WindowsPathOf(samples / name));
    return files;
}

} // namespace QvTest
