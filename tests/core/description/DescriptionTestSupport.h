// Helpers of the description tests: description files on the test machine, tree and image dumps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/description/CDxdTree.h"
#include "core/description/DxdImage.h"

namespace QvTest {

// Where the tests put their description files on the machine.
inline constexpr std::u16string_view kDriverDir = u"C:\\drv\\";

// Writes a file into kDriverDir and gives its full Windows path.
std::u16string WriteDescriptionFile(std::u16string_view name, std::string_view text);

// The entries below a placeholder as "kw=value{...};kw=value"; placeholders are left out.
std::string DumpList(const Qvpf::CParseNode* placeholder);
std::string DumpTree(const Qvpf::CDxdTree& tree);

// Parses the text as the file main.dxd and dumps the tree; the parse error's text instead
// ("error: ...") when one is raised.
std::string ParseAndDump(std::string_view text);

// The compiled image of the text, as bytes.
std::vector<uint8_t> CompileText(std::string_view text);

// The image's entries in the same form as DumpList, walked from node 1.
std::string DumpImage(const Qvpf::DxdImage& image);

// The windows paths of the sample printer's description files, in merge order.
std::vector<std::u16string> SampleDescriptionFiles();

} // namespace QvTest
