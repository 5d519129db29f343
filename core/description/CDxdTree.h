// Reads device-description files (text with includes and defines, or compiled images) and
// merges them into one keyword tree, the input of the image builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/description/CParseNode.h"

namespace Qvpf {

class CDxdLineReader;
class DxdImage;

// Errors are raised as std::invalid_argument carrying their text and stop the parse; what was
// merged before stays in the tree:
//   "<path> is not found"            a description or included file cannot be opened
//   "too many close braces"          a "}" at block depth 0
//   "lack of close brace"            a file ends inside a block
//   "<path> includes itself"         an include of a file that is open further up the chain
//   "<path> is nested too deeply"    more than kMaxIncludeNesting files open at once
//   "<path> is not a valid compiled description"
//                                    a file that starts like an image but is none
// Each Load is bounded, so that no description makes it run for hours or fill the memory:
//   "<path> is past the file limit of a load"   more than kMaxFilesPerLoad files opened
//   "<path> is past the text limit of a load"   more than kMaxBytesPerLoad bytes read
//   "blocks nested too deeply"                  a "{" past kMaxBlockDepth open blocks
// Paths are given as formed (folder of the including file plus the include name), in UTF-8.
class CDxdTree
{
public:
    static constexpr size_t kMaxIncludeNesting = 32;
    // Far above any real description, which has a few files, a few hundred kilobytes and blocks
    // a handful deep; an include fan-out or a file of braces stops here.
    static constexpr uint32_t kMaxFilesPerLoad = 1024;
    static constexpr uint64_t kMaxBytesPerLoad = 16 * 1024 * 1024;
    static constexpr int32_t kMaxBlockDepth = 256;

    // A tree with only the top-level placeholder.
    CDxdTree();
    // A tree made from one description file (Load).
    explicit CDxdTree(const std::u16string& path);
    CDxdTree(const CDxdTree&) = delete;
    CDxdTree& operator=(const CDxdTree&) = delete;
    virtual ~CDxdTree();

    // Merges one file, text or compiled, starting at the top level with an empty define table
    // and the full budget of files and bytes.
    void Load(const std::u16string& path);
    // Merges a compiled image given as bytes (an invalid one adds nothing); nothing for null data.
    void LoadBuffer(std::span<const std::byte> data);

    // The top-level placeholder.
    const CParseNode* GetRoot() const { return m_root.get(); }
    // Visits every node below the given one, depth first; true.
    bool Walk(const CParseNode* node, int32_t depth) const;

    // Merges the text file at the current node and depth, sharing the define table and the
    // budget of the current load.
    void ParseFile(const std::u16string& path);
    // Merges the image's list that starts at the node index (0: the top level).
    void ImportImage(const DxdImage& image, uint32_t listStart);
    // Adds, merges or replaces one entry at the current level by the keyword's rule.
    void AddEntry(const std::string& keyword, const std::string& value);
    // A file larger than the 44-byte image header whose first two bytes are zero. Raises the
    // not-found error when such a file cannot be opened.
    bool IsCompiledFile(const std::u16string& path) const;

    int32_t GetDepth() const { return m_depth; }
    // Back to the owner of the current block; false (and no change) at the top level.
    [[nodiscard]] bool LeaveBlock();
    // Into the current entry's block, continuing it when it already has one.
    void EnterBlock();

    static bool IsMergeKeyword(std::string_view keyword);
    static bool IsAppendKeyword(std::string_view keyword);
    static bool IsOpenBrace(std::string_view field) { return field == "{"; }
    static bool IsCloseBrace(std::string_view field) { return field == "}"; }
    static bool IsKeyword(std::string_view field) { return !field.empty() && field.back() == ':'; }
    static bool IsInclude(const std::string& field);
    static bool IsDefine(const std::string& field);
    // The path up to and including its last '\'; empty without one.
    static std::u16string GetDirectory(const std::u16string& path);

    // Each component between dots (empty ones too) that names a define is replaced by the
    // define's value, which is used as stored.
    std::string ResolveDefines(const std::string& value) const;

private:
    bool FindEntry(const std::string& keyword, const std::string& value);
    bool FindKeyword(const std::string& keyword);
    void AppendSibling();
    void SetCurrentEntry(const std::string& keyword, const std::string& value);
    void SetCurrentValue(const std::string& value);
    void AppendEntry(const std::string& keyword, const std::string& value);
    CParseNode::ListInfo::Index* IndexOf(CParseNode* head);
    static void AddToIndex(CParseNode::ListInfo::Index& index, CParseNode* node);
    static std::unique_ptr<CParseNode> NewPlaceholder(CParseNode* owner);
    static bool ByPosition(const CParseNode* a, const CParseNode* b);
    // The last of the nodes at or before the current one, else the first after it.
    static CParseNode* NearestMatch(const std::vector<CParseNode*>& nodes,
                                    const CParseNode* current);

    std::unique_ptr<CDxdLineReader> m_reader;
    std::vector<std::u16string> m_includeChain; // files open right now, outermost first
    uint32_t m_filesOpened = 0;                 // by the current load
    std::map<std::string, std::string, std::less<>> m_defines;
    std::unique_ptr<CParseNode> m_root;
    int32_t m_depth = 0;
    CParseNode* m_current = nullptr;
};

} // namespace Qvpf
