// One entry of a parsed device description: keyword, value and an optional block of entries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Qvpf {

class CDxdTree;

// Every list of siblings starts with an empty placeholder node. A node owns its first child;
// the first node of a list owns the rest of it. Destruction is iterative, so neither long lists
// nor deep nesting use up the stack.
class CParseNode
{
public:
    CParseNode() = default;
    CParseNode(const CParseNode&) = delete;
    CParseNode& operator=(const CParseNode&) = delete;
    virtual ~CParseNode();

    // The placeholder of the entry's block; null when the entry has none.
    virtual const CParseNode* GetFirstChild() const { return m_firstChild.get(); }
    virtual const CParseNode* GetNext() const { return m_next.get(); }
    // With its trailing ':'; empty only on placeholders.
    virtual const std::string& GetKeyword() const { return m_keyword; }
    virtual const std::string& GetValue() const { return m_value; }

    // The owner of the list; set on placeholders of blocks only.
    const CParseNode* GetParent() const { return m_parent; }
    const CParseNode* GetPrevious() const { return m_previous; }
    bool IsPlaceholder() const { return m_head == this; }

private:
    friend class CDxdTree;

    // Kept by a list's placeholder: its end, its length and, for long lists, a lookup index
    // that answers the tree's searches without walking the list.
    struct ListInfo
    {
        // The entries of one keyword, all and by value, each in list order.
        struct KeywordEntries
        {
            std::vector<CParseNode*> all;
            std::unordered_map<std::string, std::vector<CParseNode*>> byValue;
        };
        using Index = std::unordered_map<std::string_view, KeywordEntries>;
        CParseNode* last = nullptr;
        uint32_t length = 0; // entries after the placeholder
        std::unique_ptr<Index> index;
    };

    CParseNode* m_parent = nullptr;
    std::unique_ptr<CParseNode> m_firstChild;
    CParseNode* m_previous = nullptr;
    std::unique_ptr<CParseNode> m_next;
    std::string m_value;
    std::string m_keyword;

    CParseNode* m_head = nullptr;     // the placeholder of this node's list
    uint32_t m_position = 0;          // 0 for the placeholder, then 1, 2, ... in list order
    std::unique_ptr<ListInfo> m_list; // placeholders only
};

} // namespace Qvpf
