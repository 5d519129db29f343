// The control creator: each control of a page or dialog built from its layout node by name or
// type. The control classes are not built yet, so no node gives a control.
#pragma once

#include "ui/sheet/IDspControl.h"

namespace Qvpf {

class CCtrCreator : public IDspControlCreator
{
public:
    CCtrCreator(IDataMgr& data, CSystemUIInfo& info) : m_data(data), m_info(info) {}

    // Null for every node.
    std::unique_ptr<IDspControl> Create(const std::string& controlName, HWND dialog,
                                        const std::string& pageName, void* userData) override;

private:
    IDataMgr& m_data;
    CSystemUIInfo& m_info;
};

} // namespace Qvpf
