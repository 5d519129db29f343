// Per-user settings from several threads at once. Also built alone under ThreadSanitizer
// (platform_tsan_tests, -DQVPF_TSAN=ON), where any race on the way to HKEY_CURRENT_USER fails it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/WinReg.h"

namespace {

std::u16string ValueName(int thread, int value)
{
    const std::string name = "T" + std::to_string(thread) + "V" + std::to_string(value);
    return std::u16string(name.begin(), name.end());
}

// Every resolve of HKEY_CURRENT_USER asks for the user's name; a torn name would send one
// thread's settings to another user's hive.
TEST(UserThreadsTest, ThreadsWritingPerUserSettingsShareTheUsersHive)
{
    constexpr int kThreads = 8;
    constexpr int kValues = 25;
    constexpr char16_t kKey[] = u"Software\\Halden\\Threads";
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kValues; ++i) {
                HKEY key = nullptr;
                const DWORD data = static_cast<DWORD>(t * 1000 + i);
                DWORD read = 0;
                DWORD size = sizeof(read);
                const std::u16string name = ValueName(t, i);
                if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &key, nullptr) != ERROR_SUCCESS) {
                    ++failures;
                    continue;
                }
                if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&data),
                                   sizeof(data)) != ERROR_SUCCESS ||
                    RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS ||
                    read != data)
                    ++failures;
                RegCloseKey(key);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, static_cast<DWORD>(kThreads * kValues));
    RegCloseKey(key);
}

} // namespace
