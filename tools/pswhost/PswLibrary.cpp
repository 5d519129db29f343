// Loading devmgmt.dll and resolving the PSW exports pswhost calls.
#include "tools/pswhost/PswLibrary.h"

namespace QvPswHost {

namespace {

// Binds devmgmt.dll at run time and fills a table of function pointers from it. Load opens the
// module, then runs Resolve once per export, which stores the pointer or names the missing export.
// The module handle stays with the object, and the pointers are usable only until its destructor
// frees the library.
constexpr char16_t kLibraryName[] = u"devmgmt.dll";

// One export into its slot; false, with its name on err, when the library lacks it.
template <typename Function>
bool Resolve(HMODULE module, const char* name, Function& slot, FILE* err)
{
    // Through the generic function type, which any function pointer may be cast from and to.
    slot = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    // The slot is written either way, so a missing export leaves it null.
    if (slot != nullptr)
        return true;
    std::fprintf(err, "pswhost: devmgmt.dll does not export %s\n", name);
    return false;
}

} // namespace

CPswLibrary::~CPswLibrary()
{
    // Load may have failed or not been called, and then there is no module to free.
    if (m_module != nullptr)
        FreeLibrary(m_module);
}

bool CPswLibrary::Load(FILE* err)
{
    m_module = LoadLibraryW(kLibraryName);
    if (m_module == nullptr) {
        // GetLastError is evaluated as an argument, before fprintf runs and could change the
        // error.
        std::fprintf(err, "pswhost: devmgmt.dll cannot be loaded (error %u)\n",
                     static_cast<unsigned>(GetLastError()));
        return false;
    }
    CPswExports& e = m_exports;
    // The && chain stops at the first missing export, so one name at most is reported and the
    // slots after it stay null.
    const bool resolved =
        Resolve(m_module, "PSWInit", e.PSWInit, err) &&
        Resolve(m_module, "PSWUnInit", e.PSWUnInit, err) &&
        Resolve(m_module, "PSWCommandString", e.PSWCommandString, err) &&
        Resolve(m_module, "PSWFindDeviceSNMP", e.PSWFindDeviceSNMP, err) &&
        Resolve(m_module, "PSWFindResetPosition", e.PSWFindResetPosition, err) &&
        Resolve(m_module, "PSWGetDeviceNext", e.PSWGetDeviceNext, err) &&
        Resolve(m_module, "PSWInitDevice", e.PSWInitDevice, err) &&
        Resolve(m_module, "PSWRefreshOptions", e.PSWRefreshOptions, err) &&
        Resolve(m_module, "PSWGetOptionValueBoolean", e.PSWGetOptionValueBoolean, err) &&
        Resolve(m_module, "PSWGetOptionValueInteger", e.PSWGetOptionValueInteger, err) &&
        Resolve(m_module, "PSWGetOptionValueString", e.PSWGetOptionValueString, err) &&
        Resolve(m_module, "PSWGetNumberOfInputTrayInfoEx", e.PSWGetNumberOfInputTrayInfoEx, err) &&
        Resolve(m_module, "PSWGetInputTrayInfoEx", e.PSWGetInputTrayInfoEx, err) &&
        Resolve(m_module, "PSWGetNumberOfOutputTrayInfo", e.PSWGetNumberOfOutputTrayInfo, err) &&
        Resolve(m_module, "PSWGetOutputTrayInfo", e.PSWGetOutputTrayInfo, err) &&
        Resolve(m_module, "PSWGetNumberOfTonerInfo", e.PSWGetNumberOfTonerInfo, err) &&
        Resolve(m_module, "PSWGetTonerInfo", e.PSWGetTonerInfo, err) &&
        Resolve(m_module, "PSWGetNumberOfAlertInfo", e.PSWGetNumberOfAlertInfo, err) &&
        Resolve(m_module, "PSWGetAlertInfo", e.PSWGetAlertInfo, err) &&
        Resolve(m_module, "PSWGetNumberOfJobInfo", e.PSWGetNumberOfJobInfo, err) &&
        Resolve(m_module, "PSWGetJobInfo", e.PSWGetJobInfo, err);
    // On false the module remains loaded until the destructor runs.
    return resolved;
}

} // namespace QvPswHost
