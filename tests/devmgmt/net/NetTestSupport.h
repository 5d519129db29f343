// A fixture for the socket layer's tests: the binding and the service made afresh, the "socket"
// category's lines kept.
#pragma once

#include <string>

#include "devmgmt/log/CPmcLogManager.h"
#include "devmgmt/net/CPmcSocketService.h"
#include "devmgmt/net/NPmcIpHelpAPI.h"
#include "devmgmt/net/NPmcSocketAPI.h"
#include "tests/devmgmt/log/LogTestSupport.h"

namespace QvTest {

class CSocketLayerTest : public CLogTest
{
protected:
    void SetUp() override
    {
        CLogTest::SetUp();
        Unload();
        IPmcLogCategory* socket = CPmcLogManager::instance().create_category("socket", &m_sink);
        ASSERT_EQ(socket->set_level_mask(kPmcLogAll), 0);
        ASSERT_EQ(socket->set_format_flags(0), 0);
    }
    void TearDown() override
    {
        Unload();
        CLogTest::TearDown();
    }
    // The library unloaded: the next use loads and binds again, on the machine as it now is.
    static void Unload()
    {
        CPmcSocketService::release_instance();
        NPmcSocketAPI::unload_api();
        NPmcIpHelpAPI::unload_api();
    }
    size_t LinesWith(const std::string& part) const
    {
        size_t count = 0;
        for (const auto& line : m_sink.lines)
            count += line.find(part) != std::string::npos;
        return count;
    }

    CKeepingSink m_sink{"keep"};
};

} // namespace QvTest
