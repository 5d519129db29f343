// Host-process tools of the platform tests: children that run at once, a thread without root's
// file rights.
#pragma once

#include <functional>
#include <vector>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QvTest {

// Forks count children on the same machine root and runs work(index) in each; they start
// together, when all are forked. True when every child ran and its work returned true.
// Children leave with _exit, so that they never remove the machine the parent still uses.
inline bool RunInChildren(int count, const std::function<bool(int index)>& work)
{
    int gate[2];
    if (::pipe(gate) != 0)
        return false;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char byte = 0;
            const bool opened = ::read(gate[0], &byte, 1) == 0; // the parent closed the gate
            ::_exit(opened && work(i) ? 0 : 1);
        }
        if (pid > 0)
            children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    bool allPassed = static_cast<int>(children.size()) == count;
    for (const pid_t pid : children) {
        int status = 0;
        allPassed = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0 && allPassed;
    }
    return allPassed;
}

// Takes from the calling thread (only) the rights to read and write files regardless of their
// permissions, which root has, so that a file's permissions hold for it as for a normal user.
inline bool DropFileAccessOverride()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace QvTest
