// One entry of a parsed device description.
#include "core/description/CParseNode.h"

namespace Qvpf {

CParseNode::~CParseNode()
{
    // Unlink everything below and after this node first, then free the nodes one by one.
    std::vector<std::unique_ptr<CParseNode>> pending;
    if (m_firstChild)
        pending.push_back(std::move(m_firstChild));
    if (m_next)
        pending.push_back(std::move(m_next));
    while (!pending.empty()) {
        std::unique_ptr<CParseNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->m_firstChild)
            pending.push_back(std::move(node->m_firstChild));
        if (node->m_next)
            pending.push_back(std::move(node->m_next));
    }
}

} // namespace Qvpf
