// The machine's processes, this process's integrity level and UI languages, the shell's program
// starts, and the ANSI and wide forms of a few kernel calls.
#include "platform/WinSystem.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WinFile.h"
#include "platform/WinNls.h"
#include "platform/WinSecurity.h"
#include "platform/WinShell.h"
#include "platform/WinSync.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuProcess.h"
#include "platform/kernel/internal/HandleTable.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/kernel/internal/ProcessTable.h"

namespace {

// A process added by a test. This process has no row, so the functions that search the rows
// compare with GetCurrentProcessId first.
struct CProcessRow
{
    DWORD id = 0;
    QvEmu::CProcessSpec spec;
};

struct CProcessState
{
    std::mutex lock;
    std::vector<CProcessRow> processes;
    // Not set back by a machine reset, so a handle opened before the reset cannot come to name a
    // process added after it.
    DWORD nextId = 0x2000;
    DWORD integrityLevel = SECURITY_MANDATORY_MEDIUM_RID;
    // Results for coming ShellExecuteW calls, taken from the front; a call whose file is missing
    // takes none.
    std::deque<INT_PTR> shellScript;
    std::vector<QvEmu::CShellExecution> shellCalls;
};

CProcessState& State()
{
    static QvPlatform::NoDestructor<CProcessState> state(QvPlatform::kSetUp, [](CProcessState* s) {
        // The hook keeps the pointer it is given, since State() cannot be entered again while its
        // static is still being set up. It takes the lock, so a reset must not be started by code
        // that holds it.
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->processes.clear();
            s->integrityLevel = SECURITY_MANDATORY_MEDIUM_RID;
            s->shellScript.clear();
            s->shellCalls.clear();
        });
    });
    return *state;
}

// What a handle from OpenProcess refers to. It holds the id alone, and the details are looked up
// in the rows at each query.
class CProcessObject final : public QvPlatform::CKernelObject
{
public:
    explicit CProcessObject(DWORD id) : m_id(id) {}
    const DWORD m_id;
};

// The id behind a process handle; 0 when it is none.
DWORD IdOfHandle(HANDLE process)
{
    // The pseudo-handle is compared first because it stands for this process without an object of
    // its own.
    if (process == GetCurrentProcess())
        return GetCurrentProcessId();
    const auto object = QvPlatform::FindHandleAs<CProcessObject>(process);
    return object ? object->m_id : 0;
}

// This process runs as a 32-bit one when its processor differs from the machine's.
bool CurrentIsWow64()
{
    SYSTEM_INFO seen{}, native{};
    GetSystemInfo(&seen);
    GetNativeSystemInfo(&native);
    return seen.wProcessorArchitecture != native.wProcessorArchitecture;
}

std::u16string Text(LPCWSTR text)
{
    // Turns a null argument into an empty text, so the recorded call does not tell the two apart.
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// "http:", "mailto:" and the like; a drive letter is no scheme.
bool HasScheme(std::u16string_view file)
{
    const size_t colon = file.find(u':');
    // A colon at index 1 is a drive, as in "C:\x", and one at index 0 leaves no name; "http:" has
    // it at index 4.
    if (colon == std::u16string_view::npos || colon < 2)
        return false;
    for (char16_t c : file.substr(0, colon))
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'+' || c == u'-' ||
              c == u'.'))
            return false;
    return true;
}

} // namespace

namespace QvPlatform {

// Leaves wow64 untouched and sets no error of its own when it returns false, which happens for a
// handle that is no process and for one whose row is gone.
bool ProcessWow64(HANDLE process, bool& wow64)
{
    const DWORD id = IdOfHandle(process);
    if (id == 0)
        return false;
    // Goes by id rather than by handle, so a handle OpenProcess gave for this process is answered
    // here too.
    if (id == GetCurrentProcessId()) {
        wow64 = CurrentIsWow64();
        return true;
    }
    CProcessState& s = State();
    std::lock_guard guard(s.lock);
    for (const CProcessRow& row : s.processes)
        if (row.id == id) {
            wow64 = row.spec.wow64;
            return true;
        }
    return false;
}

DWORD ProcessIntegrityLevel()
{
    CProcessState& s = State();
    std::lock_guard guard(s.lock);
    return s.integrityLevel;
}

} // namespace QvPlatform

namespace QvEmu {

DWORD AddProcess(const CProcessSpec& process)
{
    CProcessState& s = State();
    std::lock_guard guard(s.lock);
    DWORD id = s.nextId;
    s.nextId += 4;
    // Skips this process's own id. If it were 0x2000, the new process would get 0x2004 and the
    // next one 0x2008; one step is enough, since the following id must differ.
    if (id == GetCurrentProcessId()) {
        id = s.nextId;
        s.nextId += 4;
    }
    s.processes.push_back({id, process});
    return id;
}

void SetIntegrityLevel(DWORD level)
{
    CProcessState& s = State();
    std::lock_guard guard(s.lock);
    s.integrityLevel = level;
}

void ScriptShellResults(const std::vector<INT_PTR>& results)
{
    CProcessState& s = State();
    std::lock_guard guard(s.lock);
    // Appends, so results scripted by several calls are used in the order they were given.
    s.shellScript.insert(s.shellScript.end(), results.begin(), results.end());
}

std::vector<CShellExecution> ShellExecutions()
{
    CProcessState& s = State();
    std::lock_guard guard(s.lock);
    return s.shellCalls;
}

} // namespace QvEmu

extern "C" HANDLE WINAPI GetCurrentThread()
{
    // A fixed pseudo-handle, as on Windows, where it needs no closing. OpenThreadToken recognises
    // the thread by this value.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}

// The access rights and the inherit flag are ignored. The new handle holds only the id, so it
// stays usable for GetProcessId after a reset has removed the row.
extern "C" HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD processId)
{
    bool known = processId == GetCurrentProcessId();
    if (!known) {
        CProcessState& s = State();
        std::lock_guard guard(s.lock);
        for (const CProcessRow& row : s.processes)
            known = known || row.id == processId;
    }
    if (!known) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return QvPlatform::NewHandle(std::make_shared<CProcessObject>(processId));
}

extern "C" DWORD WINAPI GetProcessId(HANDLE process)
{
    const DWORD id = IdOfHandle(process);
    if (id == 0)
        SetLastError(ERROR_INVALID_HANDLE);
    return id;
}

// No thread has a token of its own here, so this never succeeds. ERROR_NO_TOKEN is the answer on
// which callers usually go on to OpenProcessToken; a handle other than the current thread's is
// reported as invalid.
extern "C" BOOL WINAPI OpenThreadToken(HANDLE thread, DWORD, BOOL, PHANDLE token)
{
    if (token == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *token = nullptr;
    SetLastError(thread == GetCurrentThread() ? ERROR_NO_TOKEN : ERROR_INVALID_HANDLE);
    return FALSE;
}

// Reports a single language, by name or as four hex digits. A null buffer asks for the size, and a
// buffer that is too small fails with the size stored in bufferSize; numLanguages is set to 1 in
// both cases.
extern "C" BOOL WINAPI GetUserPreferredUILanguages(DWORD flags, ULONG* numLanguages,
                                                   PWSTR languagesBuffer, ULONG* bufferSize)
{
    if (numLanguages == nullptr || bufferSize == nullptr ||
        (flags != MUI_LANGUAGE_NAME && flags != MUI_LANGUAGE_ID && flags != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LANGID language = GetUserDefaultUILanguage();
    std::u16string name;
    if (flags == MUI_LANGUAGE_ID) {
        constexpr char16_t kHex[] = u"0123456789abcdef";
        // From the top nibble down, so leading zeros stay: 0x0409 becomes "0409".
        for (int shift = 12; shift >= 0; shift -= 4)
            name.push_back(kHex[(language >> shift) & 0xF]);
    } else {
        constexpr int kNameMax = 85; // LOCALE_NAME_MAX_LENGTH
        WCHAR buffer[kNameMax] = {};
        const int length = GetLocaleInfoW(language, LOCALE_SNAME, buffer, kNameMax);
        // The length includes the NUL, so 0 is a failure and 1 an empty name; neither can form a
        // list entry.
        if (length <= 1)
            return FALSE;
        name.assign(buffer, static_cast<size_t>(length - 1));
    }
    // The list: the name, its NUL and the empty text that ends it.
    const auto needed = static_cast<ULONG>(name.size() + 2);
    *numLanguages = 1;
    if (languagesBuffer == nullptr) {
        *bufferSize = needed;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (*bufferSize < needed) {
        *bufferSize = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // For "en-US", needed is 5 + 2 = 7: five letters at 0 to 4, the name's NUL at 5 and the list's
    // end at 6.
    std::copy(name.begin(), name.end(), languagesBuffer);
    languagesBuffer[name.size()] = u'\0';
    languagesBuffer[name.size() + 1] = u'\0';
    *bufferSize = needed;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner,
                                      LPCSTR name)
{
    // No name means an unnamed mutex, so null must be passed on and not turned into an empty text.
    if (name == nullptr)
        return CreateMutexW(attributes, initialOwner, nullptr);
    // With length -1 the count includes the NUL, so even an empty name gives 1 and anything below
    // that is a failure.
    const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    std::u16string wide(static_cast<size_t>(length), u'\0');
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length) != length)
        return nullptr;
    return CreateMutexW(attributes, initialOwner, wide.c_str());
}

extern "C" void WINAPI OutputDebugStringW(LPCWSTR text)
{
    if (text == nullptr)
        return;
    OutputDebugStringA(QvPlatform::Utf16ToUtf8(text).c_str());
}

extern "C" HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile,
                                          LPCWSTR lpParameters, LPCWSTR lpDirectory, INT nShowCmd)
{
    QvEmu::CShellExecution call{
        hwnd, Text(lpOperation), Text(lpFile), Text(lpParameters), Text(lpDirectory), nShowCmd, 0};
    // The file system is asked before the lock is taken, and not at all for a URL, which has no
    // file to find.
    const bool missing =
        call.file.empty() ||
        (!HasScheme(call.file) && GetFileAttributesW(call.file.c_str()) == INVALID_FILE_ATTRIBUTES);
    CProcessState& s = State();
    std::lock_guard guard(s.lock);
    if (missing) {
        call.result = SE_ERR_FNF;
    } else if (!s.shellScript.empty()) {
        call.result = s.shellScript.front();
        s.shellScript.pop_front();
    } else {
        // ShellExecute reports success by a value above 32, so an unscripted call succeeds.
        call.result = 42;
    }
    // Failed calls are recorded too, each with the result it returned.
    s.shellCalls.push_back(call);
    return reinterpret_cast<HINSTANCE>(call.result);
}
