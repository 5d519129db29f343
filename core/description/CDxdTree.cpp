// The device-description parser: tokenizer, line dispatch, includes, defines and merge rules.
#include "core/description/CDxdTree.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/description/DxdImage.h"
#include "core/description/internal/CDxdLineReader.h"
#include "core/util/CQvFile.h"
#include "core/util/FileHelpers.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Lists this long answer searches from an index instead of a walk.
constexpr uint32_t kIndexedListLength = 16;

// Folds only a to z, so "C:\Gpd\A.txt" equals "c:\gpd\a.TXT" but letters outside ASCII must match
// exactly. Paths are compared as spelled: a file reached by two spellings is not seen as the same
// one here, and a loop through them ends at the nesting limit instead.
bool SamePathNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// m_current is taken from m_root, which works because the header declares m_root before it;
// members are initialized in declaration order, not in the order written here.
CDxdTree::CDxdTree()
    : m_reader(std::make_unique<CDxdLineReader>()), m_root(NewPlaceholder(nullptr)),
      m_current(m_root.get())
{
    m_reader->SetByteBudget(kMaxBytesPerLoad);
}

CDxdTree::CDxdTree(const std::u16string& path) : CDxdTree()
{
    Load(path);
}

// Defined here because the header only forward-declares CDxdLineReader, and its unique_ptr needs
// the complete type to delete it.
CDxdTree::~CDxdTree() = default;

// The placeholder is its own head and its own last node, so AppendSibling needs no special case
// for an empty list. A null owner marks the top-level list, and LeaveBlock stops there.
std::unique_ptr<CParseNode> CDxdTree::NewPlaceholder(CParseNode* owner)
{
    auto node = std::make_unique<CParseNode>();
    node->m_parent = owner;
    node->m_head = node.get();
    node->m_list = std::make_unique<CParseNode::ListInfo>();
    node->m_list->last = node.get();
    return node;
}

void CDxdTree::Load(const std::u16string& path)
{
    // The nodes of earlier loads stay, so a second Load merges over the first; the defines, the
    // file count and the byte budget start anew.
    m_current = m_root.get();
    m_defines.clear();
    m_filesOpened = 0;
    m_reader->SetByteBudget(kMaxBytesPerLoad);
    if (IsCompiledFile(path)) {
        ++m_filesOpened;
        // The size is charged before the image is read, so an oversized file is refused without
        // being loaded.
        if (!m_reader->Consume(GetFileSizeByName(path)))
            throw std::invalid_argument(WideToUtf8(path) + " is past the text limit of a load");
        const std::unique_ptr<DxdImage> image = LoadDxdImageFile(path);
        // Taken for an image by its first two bytes: a text file that starts with two NULs must
        // not pass for an empty description.
        if (!image->HasTables())
            throw std::invalid_argument(WideToUtf8(path) + " is not a valid compiled description");
        ImportImage(*image, 0);
        return;
    }
    ParseFile(path);
}

void CDxdTree::LoadBuffer(std::span<const std::byte> data)
{
    if (!data.data())
        return;
    m_current = m_root.get();
    m_defines.clear();
    const std::unique_ptr<DxdImage> image = LoadDxdImageBuffer(data);
    ImportImage(*image, 0);
}

bool CDxdTree::Walk(const CParseNode* node, int32_t) const
{
    std::vector<const CParseNode*> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        const CParseNode* n = pending.back();
        pending.pop_back();
        // The sibling is pushed before the child so that the child is popped first, which gives
        // the depth-first order. The explicit stack keeps long lists and deep blocks from using up
        // the call stack.
        if (n->GetNext())
            pending.push_back(n->GetNext());
        if (n->GetFirstChild())
            pending.push_back(n->GetFirstChild());
    }
    return true;
}

bool CDxdTree::IsCompiledFile(const std::u16string& path) const
{
    if (GetFileSizeByName(path) <= kDxdHeaderSize)
        return false;
    CQvFile file;
    if (!file.Open(path, CQvFile::kModeRead))
        throw std::invalid_argument(WideToUtf8(path) + " is not found");
    std::array<std::byte, kDxdHeaderSize> header{};
    if (file.Read(header) < header.size())
        return false;
    return header[0] == std::byte{0} && header[1] == std::byte{0};
}

// ---- Line dispatch ------------------------------------------------------------------------------

bool CDxdTree::IsInclude(const std::string& field)
{
    // "#INCLUDE" has 8 characters and "*INCLUDE:" has 9; other lengths are turned away without
    // making an uppercase copy.
    if (field.size() != 8 && field.size() != 9)
        return false;
    const std::string upper = ToUpperAscii(field);
    return upper == "*INCLUDE:" || upper == "#INCLUDE";
}

bool CDxdTree::IsDefine(const std::string& field)
{
    return field.size() == 7 && ToUpperAscii(field) == "#DEFINE";
}

std::u16string CDxdTree::GetDirectory(const std::u16string& path)
{
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

void CDxdTree::ParseFile(const std::u16string& path)
{
    // Only files still open count. The same file may be included twice in a row, since its path
    // has left the chain by the second time.
    for (const std::u16string& open : m_includeChain) {
        if (SamePathNoCase(open, path))
            throw std::invalid_argument(WideToUtf8(path) + " includes itself");
    }
    if (m_includeChain.size() >= kMaxIncludeNesting)
        throw std::invalid_argument(WideToUtf8(path) + " is nested too deeply");
    // Counted before the open, so the 1024th file still passes and the 1025th raises the error.
    if (++m_filesOpened > kMaxFilesPerLoad)
        throw std::invalid_argument(WideToUtf8(path) + " is past the file limit of a load");
    if (!m_reader->OpenFile(path))
        throw std::invalid_argument(WideToUtf8(path) + " is not found");

    // Takes the path off the chain on a throw as well as on a normal end. A path left behind would
    // make a later load of that file look like an include of itself.
    struct ChainEntry
    {
        std::vector<std::u16string>& chain;
        ~ChainEntry() { chain.pop_back(); }
    } entry{m_includeChain};
    m_includeChain.push_back(path);

    while (m_reader->ReadLine()) {
        const std::string& directive = m_reader->Field(0);
        // Tested ahead of IsKeyword because "*Include:" also ends with ':' and would otherwise
        // become an entry of the tree. A line whose first field fits none of the branches is
        // passed over.
        if (IsInclude(directive)) {
            const std::u16string included =
                GetDirectory(m_reader->Path()) + Utf8ToWide(m_reader->Field(1));
            // One reader serves the whole include chain. The including file's source is held here
            // while the nested ParseFile opens and closes its own, then put back so that reading
            // goes on after the include line.
            std::unique_ptr<CDxdLineReader::Source> including = m_reader->SetAside();
            ParseFile(included);
            m_reader->Restore(std::move(including));
        } else if (IsDefine(directive)) {
            // The first definition of a name wins: try_emplace leaves an existing one alone.
            // Included files share the table, so a define made in one also holds for the lines
            // after the include.
            m_defines.try_emplace(m_reader->Field(1), m_reader->Field(2));
        } else if (IsKeyword(directive)) {
            AddEntry(directive, ResolveDefines(m_reader->Field(1)));
        } else if (IsOpenBrace(directive)) {
            if (m_depth >= kMaxBlockDepth)
                throw std::invalid_argument("blocks nested too deeply");
            EnterBlock();
        } else if (IsCloseBrace(directive)) {
            if (!LeaveBlock())
                throw std::invalid_argument("too many close braces");
        }
    }
    // The depth counts from the top level, not from the start of this file, so an included file
    // that ends while its includer has a block open raises this too.
    if (m_depth > 0)
        throw std::invalid_argument("lack of close brace");
    m_reader->CloseFile();
}

// With RES defined as "600.dll", "A.RES.B" becomes "A.600.dll.B". The inserted text is not
// searched again, so a define that names another define is not expanded further.
std::string CDxdTree::ResolveDefines(const std::string& value) const
{
    if (m_defines.empty())
        return value;
    std::string resolved;
    bool replaced = false;
    size_t start = 0;
    for (;;) {
        const size_t dot = value.find('.', start);
        const size_t end = dot == std::string::npos ? value.size() : dot;
        const std::string_view component(value.data() + start, end - start);
        if (start != 0)
            resolved.push_back('.');
        if (const auto define = m_defines.find(component); define != m_defines.end()) {
            resolved.append(define->second);
            replaced = true;
        } else {
            resolved.append(component);
        }
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return replaced ? resolved : value;
}

// ---- Tree building ------------------------------------------------------------------------------

bool CDxdTree::IsMergeKeyword(std::string_view keyword)
{
    return keyword == "*Feature:" || keyword == "*Option:" || keyword == "*MinMaxSb:" ||
           keyword == "*MinMaxDb:" || keyword == "*MinMaxUnicode:" ||
           keyword == "*InhibitCharsSb:" || keyword == "*InhibitCharsDb:";
}

bool CDxdTree::IsAppendKeyword(std::string_view keyword)
{
    return keyword == "*Tab:" || keyword == "*Dialog:" || keyword == "*PropSheet:" ||
           keyword == "*PropPage:" || keyword == "*Menu:" || keyword == "*Constraint:" ||
           keyword == "*MenuSeparator:";
}

void CDxdTree::EnterBlock()
{
    // Starting at the last node of an existing block makes new entries follow the old ones, and
    // lets the backward search meet the latest entries first.
    if (m_current->m_firstChild)
        m_current = m_current->m_firstChild->m_list->last;
    else {
        m_current->m_firstChild = NewPlaceholder(m_current);
        m_current = m_current->m_firstChild.get();
    }
    ++m_depth;
}

bool CDxdTree::LeaveBlock()
{
    const CParseNode* head = m_current->m_head;
    // A top-level list has no owner to go back to, whatever the depth says.
    if (m_depth <= 0 || !head->m_parent)
        return false;
    m_current = head->m_parent;
    --m_depth;
    return true;
}

// The searches look back from the current node (itself included), then forward after it.
bool CDxdTree::ByPosition(const CParseNode* a, const CParseNode* b)
{
    return a->m_position < b->m_position;
}

// The nodes must be in list order and not empty. With matches at positions 2, 5 and 9, a current
// position of 6 gives 5, and a current position of 1 gives 2, the same answers as the walks in
// FindEntry and FindKeyword.
CParseNode* CDxdTree::NearestMatch(const std::vector<CParseNode*>& nodes, const CParseNode* current)
{
    const auto after = std::upper_bound(nodes.begin(), nodes.end(), current, ByPosition);
    return after == nodes.begin() ? *after : *(after - 1);
}

void CDxdTree::AddToIndex(CParseNode::ListInfo::Index& index, CParseNode* node)
{
    // The key is a view into the first such node's m_keyword. It stays valid because nodes are not
    // removed singly from a list and an indexed node's keyword is not changed.
    CParseNode::ListInfo::KeywordEntries& entries = index[node->m_keyword];
    entries.all.push_back(node);
    entries.byValue[node->m_value].push_back(node);
}

CParseNode::ListInfo::Index* CDxdTree::IndexOf(CParseNode* head)
{
    CParseNode::ListInfo& list = *head->m_list;
    if (list.index)
        return list.index.get();
    // The index is built by the first search that meets a list of 16 entries; from then on
    // AppendEntry and SetCurrentValue must keep it in step with the list.
    if (list.length < kIndexedListLength)
        return nullptr;
    list.index = std::make_unique<CParseNode::ListInfo::Index>();
    for (CParseNode* n = head->m_next.get(); n; n = n->m_next.get())
        AddToIndex(*list.index, n);
    return list.index.get();
}

bool CDxdTree::FindEntry(const std::string& keyword, const std::string& value)
{
    CParseNode* head = m_current->m_head;
    if (CParseNode::ListInfo::Index* index = IndexOf(head)) {
        const auto entries = index->find(keyword);
        if (entries == index->end())
            return false;
        const auto found = entries->second.byValue.find(value);
        if (found == entries->second.byValue.end())
            return false;
        m_current = NearestMatch(found->second, m_current);
        return true;
    }
    // On a placeholder this loop does nothing and the forward one covers the whole list. A failed
    // search leaves m_current where it was.
    for (CParseNode* n = m_current; n != head; n = n->m_previous) {
        if (n->m_keyword == keyword && n->m_value == value) {
            m_current = n;
            return true;
        }
    }
    for (CParseNode* n = m_current->m_next.get(); n; n = n->m_next.get()) {
        if (n->m_keyword == keyword && n->m_value == value) {
            m_current = n;
            return true;
        }
    }
    return false;
}

bool CDxdTree::FindKeyword(const std::string& keyword)
{
    CParseNode* head = m_current->m_head;
    if (CParseNode::ListInfo::Index* index = IndexOf(head)) {
        const auto entries = index->find(keyword);
        if (entries == index->end())
            return false;
        m_current = NearestMatch(entries->second.all, m_current);
        return true;
    }
    for (CParseNode* n = m_current; n != head; n = n->m_previous) {
        if (n->m_keyword == keyword) {
            m_current = n;
            return true;
        }
    }
    for (CParseNode* n = m_current->m_next.get(); n; n = n->m_next.get()) {
        if (n->m_keyword == keyword) {
            m_current = n;
            return true;
        }
    }
    return false;
}

void CDxdTree::AppendSibling()
{
    CParseNode* head = m_current->m_head;
    CParseNode::ListInfo& list = *head->m_list;
    auto node = std::make_unique<CParseNode>();
    node->m_previous = list.last;
    node->m_head = head;
    node->m_position = ++list.length;
    list.last->m_next = std::move(node);
    list.last = list.last->m_next.get();
    m_current = list.last;
}

void CDxdTree::SetCurrentEntry(const std::string& keyword, const std::string& value)
{
    m_current->m_keyword = keyword;
    m_current->m_value = value;
}

// The index is updated while the node still has its old value, which is needed to find its old
// place. The keyword's full list stays as it is, since neither keyword nor position changes.
void CDxdTree::SetCurrentValue(const std::string& value)
{
    CParseNode::ListInfo& list = *m_current->m_head->m_list;
    if (list.index) {
        auto& byValue = (*list.index)[m_current->m_keyword].byValue;
        const auto old = byValue.find(m_current->m_value);
        std::erase(old->second, m_current);
        // An empty list must not stay behind: FindEntry would take it for a match, and
        // NearestMatch would read a node that is not there.
        if (old->second.empty())
            byValue.erase(old);
        std::vector<CParseNode*>& nodes = byValue[value];
        // Inserted by position, not at the end, because NearestMatch does a binary search: a node
        // at position 5 goes between those at 3 and 9.
        nodes.insert(std::upper_bound(nodes.begin(), nodes.end(), m_current, ByPosition),
                     m_current);
    }
    m_current->m_value = value;
}

void CDxdTree::AppendEntry(const std::string& keyword, const std::string& value)
{
    AppendSibling();
    // Keyword and value must be set before AddToIndex, which files the node under both.
    SetCurrentEntry(keyword, value);
    CParseNode::ListInfo& list = *m_current->m_head->m_list;
    if (list.index)
        AddToIndex(*list.index, m_current);
}

void CDxdTree::AddEntry(const std::string& keyword, const std::string& value)
{
    if (IsMergeKeyword(keyword)) {
        if (!FindEntry(keyword, value))
            AppendEntry(keyword, value);
        return;
    }
    if (!FindKeyword(keyword)) {
        AppendEntry(keyword, value);
        return;
    }
    // A plain entry without a block is overwritten: "*K: A" followed by "*K: B" leaves one entry
    // with value B. An append keyword, or an entry that has a block, goes on to the search by
    // value.
    if (!m_current->m_firstChild && !IsAppendKeyword(keyword)) {
        SetCurrentValue(value);
        return;
    }
    if (FindEntry(keyword, value)) {
        // A repeat with the same value starts over: the old block is dropped, and a block that
        // follows is built from nothing. m_current stays valid because it is the owner, not a node
        // inside the block.
        m_current->m_firstChild.reset();
        return;
    }
    AppendEntry(keyword, value);
}

// ---- Compiled images
// ------------------------------------------------------------------------------

void CDxdTree::ImportImage(const DxdImage& image, uint32_t listStart)
{
    if (!image.HasTables())
        return;
    const uint32_t count = image.NodeCount();
    // Walk the lists with an explicit stack of where each enclosing list resumes.
    std::vector<uint32_t> resume;
    // Index 0 stands for the top level, whose entries begin at node 1. A list runs through
    // consecutive indexes until a node with keyword index 0 or the end of the table.
    uint32_t i = listStart == 0 ? 1 : listStart;
    for (;;) {
        while (i < count && image.KeywordIndex(i) != 0) {
            // Entries of an image follow the same merge rules as text lines, but their values are
            // not passed through ResolveDefines.
            AddEntry(image.KeywordOf(i), image.ValueOf(i));
            const uint32_t child = image.FirstChild(i);
            if (child != 0) {
                EnterBlock();
                // If node 1 has its child list at 5, 2 is kept here and the walk goes on at 5;
                // when that list ends, LeaveBlock returns to the owner and the walk resumes at 2.
                resume.push_back(i + 1);
                i = child;
                continue;
            }
            ++i;
        }
        if (resume.empty())
            return;
        (void)LeaveBlock();
        i = resume.back();
        resume.pop_back();
    }
}

} // namespace Qvpf
