// The run-time binding of IP Helper: once per process, missing DLL and missing entry points.
#include "devmgmt/net/NPmcIpHelpAPI.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "devmgmt/log/CPmcLogManager.h"
#include "devmgmt/net/PmcNetStatus.h"
#include "platform/emu/EmuNet.h"
#include "tests/devmgmt/log/LogTestSupport.h"

namespace {

using testing::HasSubstr;

// The binding is shared by the whole process, so the fixture drops it before and after each test.
// Otherwise load_api would find an earlier test's binding and ignore the exports or modules this
// one hides.
class NPmcIpHelpAPITest : public QvTest::CLogTest
{
protected:
    void SetUp() override
    {
        QvTest::CLogTest::SetUp();
        NPmcIpHelpAPI::unload_api();
        IPmcLogCategory* socket = CPmcLogManager::instance().create_category("socket", &m_sink);
        ASSERT_EQ(socket->set_level_mask(kPmcLogAll), 0);
        ASSERT_EQ(socket->set_format_flags(0), 0);
    }
    void TearDown() override
    {
        NPmcIpHelpAPI::unload_api();
        QvTest::CLogTest::TearDown();
    }

    // Counts lines, not occurrences: each comparison adds 0 or 1.
    size_t FailLines() const
    {
        size_t count = 0;
        for (const auto& line : m_sink.lines)
            count += line.find("fail GetProcAddress") != std::string::npos;
        return count;
    }

    // The log category is given this member's address. gtest destroys the fixture only after
    // TearDown, so the sink is still alive while the base class cleans up.
    QvTest::CKeepingSink m_sink{"keep"};
};

} // namespace

TEST_F(NPmcIpHelpAPITest, BindsEveryEntryPointOnce)
{
    ASSERT_EQ(NPmcIpHelpAPI::load_api(), kPmcOk);
    NPmcIpHelpAPI::CFunctions& bound = NPmcIpHelpAPI::functions();
    EXPECT_NE(bound.get_best_interface_ex.load(), nullptr);
    EXPECT_NE(bound.get_adapters_info.load(), nullptr);
    EXPECT_NE(bound.get_adapters_addresses.load(), nullptr);
    // Exactly two lines means nothing was logged between enter and exit; a missing entry point
    // would put its line at index 1, as in the next test.
    ASSERT_EQ(m_sink.lines.size(), 2u);
    EXPECT_THAT(m_sink.lines[0], HasSubstr("[NPmcIpHelpAPI::set_api] enter."));
    EXPECT_THAT(m_sink.lines[1], HasSubstr("[NPmcIpHelpAPI::set_api] exit."));

    // Bound already: no second binding.
    ASSERT_EQ(NPmcIpHelpAPI::load_api(), kPmcOk);
    EXPECT_EQ(m_sink.lines.size(), 2u);
}

TEST_F(NPmcIpHelpAPITest, MissingEntryPointIsLoggedAndTheOthersStillWork)
{
    // Has to come before load_api, because names are looked up only while binding.
    QvEmu::SetSystemExportMissing("iphlpapi.dll", "GetBestInterfaceEx");
    ASSERT_EQ(NPmcIpHelpAPI::load_api(), kPmcOk);
    ASSERT_EQ(FailLines(), 1u);
    EXPECT_THAT(m_sink.lines[1],
                HasSubstr("[NPmcIpHelpAPI::set_api] fail GetProcAddress \"GetBestInterfaceEx\": "
                          "GetLastError()=127"));

    NPmcIpHelpAPI::CFunctions& bound = NPmcIpHelpAPI::functions();
    // A missing entry point leaves a null pointer while load_api still reports success, so a null
    // check is needed before calling through the table.
    EXPECT_EQ(bound.get_best_interface_ex.load(), nullptr);
    const QvEmu::CEmuAdapter adapters[] = {{"eth0", 6, 0, true, {"10.0.0.5"}}};
    ASSERT_TRUE(QvEmu::SetAdapters(adapters));
    ULONG size = 0;
    // A null buffer with size 0 is the usual way to ask for the needed size, so the overflow code
    // is the right answer and shows that the pointer really works.
    EXPECT_EQ(bound.get_adapters_info.load()(nullptr, &size),
              static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(bound.get_adapters_addresses.load()(23, 0x1E, nullptr, nullptr, &size),
              static_cast<ULONG>(ERROR_NO_DATA));

    // Never rebound: the entry point stays missing for the life of the binding.
    QvEmu::SetSystemExportMissing("iphlpapi.dll", "GetBestInterfaceEx", false);
    ASSERT_EQ(NPmcIpHelpAPI::load_api(), kPmcOk);
    // bound is a reference to the live table, so it would show a new pointer if the second load
    // had bound again.
    EXPECT_EQ(bound.get_best_interface_ex.load(), nullptr);
    EXPECT_EQ(FailLines(), 1u);
}

TEST_F(NPmcIpHelpAPITest, MissingDllIsMinusTenWithoutALogLine)
{
    QvEmu::SetSystemModuleMissing(u"iphlpapi.dll");
    EXPECT_EQ(NPmcIpHelpAPI::load_api(), kPmcLibraryMissing);
    EXPECT_EQ(NPmcIpHelpAPI::functions().get_adapters_info.load(), nullptr);
    // A binding that starts writes its enter line, so an empty log shows that set_api was never
    // reached.
    EXPECT_TRUE(m_sink.lines.empty());

    // Not loaded is not remembered: the DLL back, the next call binds.
    QvEmu::SetSystemModuleMissing(u"iphlpapi.dll", false);
    EXPECT_EQ(NPmcIpHelpAPI::load_api(), kPmcOk);
    EXPECT_NE(NPmcIpHelpAPI::functions().get_adapters_info.load(), nullptr);
}

TEST_F(NPmcIpHelpAPITest, ConcurrentFirstLoadsBindOnce)
{
    // The hidden export makes bindings countable: each one writes one fail line, so eight separate
    // bindings would leave eight lines and a single one leaves one.
    QvEmu::SetSystemExportMissing("iphlpapi.dll", "GetAdaptersAddresses");
    std::vector<std::thread> threads;
    // Starts at 1 so that a slot no thread wrote would not pass for success. The vector keeps its
    // size while the threads run and each writes only its own element, so no lock is needed.
    std::vector<int32_t> results(8, 1);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = NPmcIpHelpAPI::load_api(); });
    // All threads must be joined before the results and the log lines are read.
    for (auto& thread : threads)
        thread.join();
    for (int32_t result : results)
        EXPECT_EQ(result, kPmcOk);
    EXPECT_EQ(FailLines(), 1u);
}
