// The display root.
#include "ui/sheet/CDspBase.h"

#include "core/constraints/CCstMessage.h"
#include "core/interfaces/IDataMgr.h"
#include "ui/sheet/SheetSettingNames.h"

namespace Qvpf {

// Holds the state displays share: borrowed record and data manager pointers, and an owned message
// queue that ignores null and is destroyed by ClearPendingMessages.
CDspBase::CDspBase(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
                   bool changeable)
    : m_systemUIInfo(systemUIInfo), m_dataMgr(dataMgr), m_layoutName(std::move(layoutName)),
      m_changeable(changeable)
{}

// Defined here rather than in the header because destroying the queued messages needs the complete
// CCstMessage type.
CDspBase::~CDspBase() = default;

bool CDspBase::IsToolTipEnabled()
{
    std::string value;
    return m_dataMgr == nullptr || m_dataMgr->GetSetting(kSettingUseToolTip, value) != S_OK ||
           value != "Off";
}

void CDspBase::ClearPendingMessages()
{
    m_pendingMessages.clear();
}

void CDspBase::AddPendingMessage(std::unique_ptr<CCstMessage> message)
{
    if (message != nullptr)
        m_pendingMessages.push_back(std::move(message));
}

} // namespace Qvpf
