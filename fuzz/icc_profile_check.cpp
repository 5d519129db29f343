// Fuzz target: a colour-profile file of any bytes and length through the user interface's
// profile check. No input may crash or read past the header, and the code must be the one the
// header's fields give.
//
// Input: the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzFile.h"
#include "fuzz/FuzzSetUp.h"
#include "tests/core/model/PaperTestManager.h"
#include "ui/settings/CCommCheckICCProFile.h"

namespace {

using namespace Qvpf;

constexpr char16_t kPath[] = u"C:\\fuzz_profile.icc";
// The check reads the header only; longer files add nothing but time.
constexpr size_t kMaxFileBytes = 4096;

using QvFuzz::Require;

bool Is(const uint8_t* data, size_t at, const char* tag)
{
    return std::memcmp(data + at, tag, 4) == 0;
}

// The code the header's fields call for.
int32_t Expected(const uint8_t* data, size_t size)
{
    if (size < 132)
        return CCommCheckICCProFile::kShortHeader;
    const int32_t accepted = Is(data, 36, "acsp")   ? CCommCheckICCProFile::kAcsp
                             : Is(data, 36, "nicc") ? CCommCheckICCProFile::kNicc
                                                    : CCommCheckICCProFile::kBadSignature;
    if (accepted < 0)
        return accepted;
    if (!Is(data, 16, "RGB "))
        return CCommCheckICCProFile::kNotRgbDisplay;
    if (!Is(data, 20, "XYZ ") && !Is(data, 20, "Lab "))
        return CCommCheckICCProFile::kBadPcs;
    if (!Is(data, 12, "mntr") && !Is(data, 12, "scnr"))
        return CCommCheckICCProFile::kNotRgbDisplay;
    return accepted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxFileBytes)
        return 0;
    QvFuzz::RequireSetUp(QvFuzz::WriteWholeFile(kPath, data, size),
                         "the input file cannot be written");
    QvTest::CPaperTestMgr manager;
    manager.featureAttributes["ICMProfile/*MaxLength:"] = {"260"};
    const std::string feature = "ICMProfile";
    const std::u16string path = kPath;
    CCommCheckICCProFile check(feature, path, manager);
    const bool accepted = check.CheckColorProfileFile();
    Require(check.Result() == Expected(data, size));
    Require(accepted == (check.Result() > 0));
    return 0;
}
