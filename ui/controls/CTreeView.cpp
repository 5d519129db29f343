// The tree of layout nodes.
#include "ui/controls/CTreeView.h"

#include <list>

#include "core/interfaces/IDataMgr.h"
#include "core/util/MessageText.h"
#include "ui/sheet/CToolTip.h"

namespace Qvpf {

namespace {

// BuildChildren skips nodes of other layout types.
constexpr int32_t kLayoutTypeNode = 30;

} // namespace

CNodeItem::CNodeItem(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                     std::string layoutName, HWND tree, int captionId)
    : CCtrlBase(systemUIInfo, dataMgr, dialog, std::move(layoutName), captionId), m_tree(tree)
{}

CNodeItem::~CNodeItem() = default;

// An empty keyword counts as having no feature, even when the lookup succeeds.
bool CNodeItem::FindFeature(std::string& keyword)
{
    return GetDataMgr() != nullptr && GetDataMgr()->GetFeature(GetName(), keyword) &&
           !keyword.empty();
}

// Decides whether the parent keeps this node. One whose feature is unavailable is dropped before
// its children are built, so its whole branch goes. One without a feature stays only if a child
// survived, so empty branches vanish from the bottom up.
bool CNodeItem::Init(CToolTip* /*tooltip*/)
{
    m_text = GetNodeText();
    std::string keyword;
    const bool hasFeature = FindFeature(keyword);
    if (hasFeature && !IsFeatureAvailable())
        return false;
    BuildChildren();
    return hasFeature || !m_children.empty();
}

// A node with a feature takes the feature's display name, and others their "Name" resource. A
// failed lookup clears the text, so nothing half-filled is shown.
std::u16string CNodeItem::GetNodeText()
{
    IDataMgr* data = GetDataMgr();
    if (data == nullptr)
        return {};
    std::u16string text;
    std::string keyword;
    if (FindFeature(keyword)) {
        if (!data->GetDisplayNameStr(keyword, text))
            text.clear();
    } else {
        std::u16string dlls;
        uint32_t id = 0;
        if (!data->GetResource(GetName(), "Name", dlls, id) ||
            !data->LoadStringFromDlls(dlls, id, text))
            text.clear();
    }
    return StripAccelerator(SelectTextVariant(text));
}

// Appends to m_children without clearing it, so a second call needs DeleteChildren first, as in
// OnUpdate. Init on each child calls this again, which builds the tree depth first.
void CNodeItem::BuildChildren()
{
    IDataMgr* data = GetDataMgr();
    std::list<std::string> names;
    if (data == nullptr || !data->EnumLayout(GetName(), names, true))
        return;
    for (const std::string& name : names) {
        if (data->GetLayoutTypeID(name) != kLayoutTypeNode)
            continue;
        auto child =
            std::make_unique<CNodeItem>(GetSystemUIInfo(), data, GetDialogWindow(), name, m_tree);
        // A child that fails here is destroyed at the end of the pass and never reaches the tree.
        if (child->Init(nullptr))
            m_children.push_back(std::move(child));
    }
}

// The parent goes in first, because its children need the returned handle as their own parent.
// TVI_LAST keeps siblings in layout order.
void CNodeItem::InsertItem(HTREEITEM parent)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = m_text.data();
    insert.item.cchTextMax = static_cast<int>(m_text.size());
    m_item = reinterpret_cast<HTREEITEM>(
        SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    for (const auto& child : m_children)
        child->InsertItem(m_item);
}

CTreeView::CTreeView(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                     std::string layoutName, int captionId)
    : CNodeItem(systemUIInfo, dataMgr, dialog, std::move(layoutName), nullptr, captionId)
{}

bool CTreeView::Init(CToolTip* tooltip)
{
    // Must come before BuildChildren: the constructor passes a null tree, and each child copies
    // m_tree when it is made.
    SetTreeWindow(GetControlWindow());
    std::string keyword;
    if (tooltip != nullptr && FindFeature(keyword) && GetControlWindow() != nullptr)
        (void)tooltip->AddTool(GetControlWindow());
    // Unlike a plain node, the tree does not test its feature's availability; it stands or falls
    // by having children.
    BuildChildren();
    if (!GetChildren().empty())
        return true;
    ShowState(kDspStateHidden, nullptr);
    return false;
}

// The tree itself has no item, so its children become the top level.
LRESULT CTreeView::InitDisplay(CMsgInfo& /*message*/)
{
    for (const auto& child : GetChildren())
        child->InsertItem(TVI_ROOT);
    return 1;
}

LRESULT CTreeView::OnUpdate(CMsgInfo& message)
{
    if (GetChangeFlags() == 0)
        return 0;
    // Nodes and items go together, since the nodes hold handles that die with the items.
    // TVM_DELETEITEM with TVI_ROOT removes all items; the rebuilt nodes read their texts again in
    // Init, and InitDisplay inserts them.
    DeleteChildren();
    (void)SendMessageW(GetTreeWindow(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    BuildChildren();
    if (GetChildren().empty())
        ShowState(kDspStateHidden, nullptr);
    (void)InitDisplay(message);
    return 0;
}

} // namespace Qvpf
