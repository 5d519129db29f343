// Shared helpers of the logger tests: a sink that keeps its lines, a property set, a fixed clock.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "devmgmt/log/CPmcLogManager.h"
#include "devmgmt/log/IPmcLogSink.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuTime.h"

namespace QvTest {

class CKeepingSink : public IPmcLogSink
{
public:
    explicit CKeepingSink(std::string name, int32_t result = 0)
        : m_name(std::move(name)), m_result(result)
    {}
    int32_t query_interface(const char*, void**) override { return -4; }
    const char* kind_name() const override { return "keeping"; }
    const char* display_name() const override { return m_name.c_str(); }
    int32_t write(const char* line) override
    {
        lines.emplace_back(line);
        return m_result;
    }

    std::vector<std::string> lines;

private:
    std::string m_name;
    int32_t m_result;
};

class CPropertyMap : public IPmcLogPropertySet
{
public:
    bool has_property(const char* name) const override { return values.count(name) != 0; }
    const char* get_text(const char* name) const override
    {
        auto found = values.find(name);
        return found == values.end() ? nullptr : found->second.c_str();
    }

    std::map<std::string, std::string> values;
};

// Every logger test starts and ends with a manager in its defaults.
class CLogTest : public testing::Test
{
protected:
    void SetUp() override { CPmcLogManager::instance().reset(); }
    void TearDown() override { CPmcLogManager::instance().reset(); }

    // Fixes local time at 2026-03-04 05:06:07.089.
    static void FixClock()
    {
        QvEmu::SetTimeZoneBias(0);
        SYSTEMTIME time{2026, 3, 0, 4, 5, 6, 7, 89};
        FILETIME fileTime{};
        ASSERT_TRUE(SystemTimeToFileTime(&time, &fileTime));
        QvEmu::SetClock((static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) |
                        fileTime.dwLowDateTime);
    }
};

} // namespace QvTest
