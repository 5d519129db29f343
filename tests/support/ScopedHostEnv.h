// Sets a host environment variable for a scope, each time on a fresh machine that reads it.
#pragma once

#include <cstdlib>

#include "platform/emu/EmuMachine.h"

namespace QvTest {

class CScopedHostEnv
{
public:
    CScopedHostEnv(const char* name, const char* value) : m_name(name)
    {
        ::setenv(name, value, 1);
        QvEmu::UseFreshMachine();
    }
    ~CScopedHostEnv()
    {
        ::unsetenv(m_name);
        QvEmu::UseFreshMachine();
    }
    CScopedHostEnv(const CScopedHostEnv&) = delete;
    CScopedHostEnv& operator=(const CScopedHostEnv&) = delete;

private:
    const char* m_name;
};

} // namespace QvTest
