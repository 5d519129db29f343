// What the save and load setting dialogs show of the saved settings: the data manager, the
// dialog item that lists the names and the printer they belong to.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDataMgr;

class CDspFavoriteInfo
{
public:
    CDspFavoriteInfo(IDataMgr* data, uint32_t itemId, HANDLE printer)
        : m_data(data), m_itemId(itemId), m_printer(printer)
    {}
    virtual ~CDspFavoriteInfo() = default;

    [[nodiscard]] IDataMgr* GetDataMgr() const { return m_data; }
    [[nodiscard]] uint32_t GetItemId() const { return m_itemId; }
    [[nodiscard]] HANDLE GetPrinter() const { return m_printer; }

private:
    IDataMgr* m_data;
    uint32_t m_itemId;
    HANDLE m_printer;
};

} // namespace Qvpf
