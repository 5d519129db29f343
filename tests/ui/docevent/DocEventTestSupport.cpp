// The document-event tests' printer, DEVMODEs and scripted renderer.
#include "tests/ui/docevent/DocEventTestSupport.h"

#include <algorithm>
#include <cstdio>

#include "tests/support/SampleWithInclude.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiplugDriver.h"
#include "tests/ui/docevent/DocEventFeatures.h"
#include "tools/testkit/DocEventDevmode.h"
#include "platform/WinFile.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"

namespace QvTest {

namespace {

// Name() looks codes up in this list only. 0x5150446B is not in it, so that escape is named in
// hexadecimal, and the empty second entry of kNames just keeps the offsets from 0x5150446A
// aligned.
constexpr int kPrivateCodes[] = {0x5150446A, 0x5150446C, 0x5150446D, 0x5150446E, 0x5150446F};

// Gives 0 when fewer than four bytes remain at the offset, so Name(), Answer() and
// ContainerItems() can read a leading word from an empty or short input without checking its
// length.
uint32_t U32(const std::vector<BYTE>& bytes, size_t at)
{
    uint32_t value = 0;
    if (at + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Copies no more than the caller's room but returns the full length, as an escape that is asked
// for its size does. A 100-byte answer into 40 bytes of room copies 40 and still returns 100; a
// null buffer copies nothing and returns 100 too.
int CopyOut(const std::vector<BYTE>& answer, int outSize, void* out)
{
    if (out != nullptr && outSize > 0)
        std::memcpy(out, answer.data(), std::min<size_t>(answer.size(), size_t(outSize)));
    return static_cast<int>(answer.size());
}

// One helper serves the whole test process, because the scripted events fetch it through
// EventCoreHelper() without holding a driver.
QvEmu::ComOwner<IPrintCoreHelper>& HelperSlot()
{
    static QvEmu::ComOwner<IPrintCoreHelper> helper;
    return helper;
}

// The bound helper was given a pointer into this vector, so its storage must not change while
// HelperSlot() holds a helper.
std::vector<BYTE>& HelperDevmode()
{
    static std::vector<BYTE> devmode;
    return devmode;
}

} // namespace

std::unique_ptr<QvEmu::CUiDriver> OpenDocEventPrinter(QvSample::ESampleCore core, bool more,
                                                      std::string_view extra)
{
    // The additions matter only when the enlarged sample is asked for. With `more` false the plain
    // sample opens and `extra` has no effect.
    std::string features = kDocEventFeatures;
    features += extra;
    if (core == QvSample::ESampleCore::PostScript)
        features += kPostScriptPdl;
    if (more)
        return OpenDocEventPrinterWith(core, features);
    auto driver = OpenSampleUi(core);
    // A driver that failed to open goes back as null and unbound, for the caller's ASSERT_TRUE to
    // report.
    if (driver)
        BindEventCoreHelper(*driver);
    return driver;
}

std::unique_ptr<QvEmu::CUiDriver> OpenDocEventPrinterWith(QvSample::ESampleCore core,
                                                          std::string_view lines)
{
    auto driver =
        OpenSampleUi(core, SampleWithInclude(QvEmu::MachineRoot() / "docevent-sample", lines));
    if (driver)
        BindEventCoreHelper(*driver);
    return driver;
}

void BindEventCoreHelper(const QvEmu::CUiDriver& driver)
{
    // The old helper goes first: the next assignment may reallocate the buffer it was created
    // over.
    HelperSlot() = {};
    HelperDevmode() = driver.Devmode();
    HelperSlot() = driver.Core().Helper(reinterpret_cast<DEVMODEW*>(HelperDevmode().data()),
                                        static_cast<DWORD>(HelperDevmode().size()));
}

std::vector<BYTE> DevmodeWith(const QvEmu::CUiDriver& driver,
                              const std::vector<std::pair<std::string, std::string>>& settings)
{
    std::vector<BYTE> devmode;
    std::string failed;
    // A setting that cannot be written fails the test without ending it, and the message names
    // what failed; the DEVMODE is returned as it then stands.
    EXPECT_TRUE(DevmodeWithSettings(driver, settings, devmode, failed)) << failed;
    return devmode;
}

IPrintCoreHelper* EventCoreHelper()
{
    return HelperSlot().get();
}

void ReleaseEventCoreHelper()
{
    // Only the helper is dropped. The DEVMODE copy stays until the next bind overwrites it.
    HelperSlot() = {};
}

std::string CSentEscape::Name() const
{
    static const char* const kNames[] = {"QPDj", "", "QPDl", "QPDm", "QPDn", "QPDo"};
    for (int code : kPrivateCodes) {
        if (code != escape)
            continue;
        // The offset from the first code picks the name: 0x5150446D - 0x5150446A = 3, which is
        // "QPDm".
        std::string name = kNames[code - 0x5150446A];
        if (code == 0x5150446D) {
            // The sub-code is the first word of the input; an input shorter than four bytes shows
            // as 0.
            name += " " + std::to_string(U32(input, 0));
            if (outSize == 0)
                name += " size";
        }
        return name;
    }
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", escape);
    return text;
}

int CScriptRenderer::Answer(int escape, int inSize, const void* in, int outSize, void* out)
{
    CSentEscape call;
    call.escape = escape;
    if (in != nullptr && inSize > 0) {
        const auto* bytes = static_cast<const BYTE*>(in);
        call.input.assign(bytes, bytes + inSize);
    }
    call.outSize = outSize;
    // Recorded before an answer is chosen, so overridden, refused and unknown escapes appear in
    // `sent` as well, in calling order.
    sent.push_back(call);
    // An override comes before the script and leaves the output buffer untouched, so a test can
    // make one escape fail without changing the data scripted for it.
    if (auto found = results.find(escape); found != results.end())
        return found->second;
    const uint32_t sub = U32(call.input, 0);
    // Answers 1 even when there is no room for the word; the value is then simply not written.
    auto word = [&](uint32_t value) {
        if (out != nullptr && outSize >= 4)
            std::memcpy(out, &value, 4);
        return 1;
    };
    // Serves the escapes that use one code for both questions. An input shorter than two bytes
    // counts as the size question, and a data request for an empty block answers 0.
    auto block = [&](const std::vector<BYTE>& data) {
        // A 16-bit 0 asks for the size, a 1 for the data.
        if (call.input.size() < 2 || (call.input[0] | call.input[1]) == 0) {
            const auto size = static_cast<uint32_t>(data.size());
            if (out != nullptr && outSize >= 4)
                std::memcpy(out, &size, 4);
            return 1;
        }
        return CopyOut(data, outSize, out) > 0 ? 1 : 0;
    };
    switch (escape) {
    case 0x5150446D:
        if (sub == 2)
            return word(startedAnswer);
        if (sub == 6)
            return word(runningAnswer);
        // The shortfall applies to the data request only. With a 1000-byte DEVMODE and
        // devmodeShortBy 4, the size request answers 1000 and the data request 996, although the
        // bytes copied are not cut.
        if (sub == 3 || sub == 4)
            return CopyOut(devmode, outSize, out) - (out != nullptr ? devmodeShortBy : 0);
        if (sub == 5)
            return CopyOut(settings, outSize, out);
        return -1;
    case 0x5028:
        // The result is a plain 1 rather than the length, and an empty script means the renderer
        // has no status to give.
        return status.empty() ? 0 : (CopyOut(status, outSize, out), 1);
    case 0x502E:
        return block(marking);
    case 0x5034:
        return block(jobOwner);
    case 0x5001:
        return pageInfo.empty() ? 0 : (CopyOut(pageInfo, outSize, out), 1);
    default:
        return 1;
    }
}

std::vector<std::string> CScriptRenderer::Names() const
{
    std::vector<std::string> names;
    for (const CSentEscape& call : sent)
        names.push_back(call.Name());
    return names;
}

std::vector<std::vector<BYTE>> CScriptRenderer::Inputs(int escape) const
{
    std::vector<std::vector<BYTE>> inputs;
    for (const CSentEscape& call : sent)
        if (call.escape == escape)
            inputs.push_back(call.input);
    return inputs;
}

std::vector<std::pair<uint32_t, std::vector<BYTE>>> ContainerItems(const std::vector<BYTE>& block)
{
    std::vector<std::pair<uint32_t, std::vector<BYTE>>> items;
    // 28 bytes are the 20 before the first item plus one item's tag and size; anything shorter
    // cannot hold an item.
    if (block.size() < 28 || U32(block, 0) != 0xFFFFFFFE)
        return items;
    for (size_t at = 20; at + 8 <= block.size();) {
        const uint32_t tag = U32(block, at);
        const uint32_t size = U32(block, at + 4);
        // The walk ends at the closing tag or at an item that would run past the block; the items
        // read before it are still returned.
        if (tag == 0xFFFFFFFF || at + 8 + size > block.size())
            break;
        items.emplace_back(
            tag, std::vector<BYTE>(block.begin() + at + 8, block.begin() + at + 8 + size));
        // Items start on four-byte steps, though the stored size is the unpadded one. An item of 5
        // bytes is returned with 5 but advances by 8 + 8 = 16.
        at += 8 + ((size + 3) & ~3u);
    }
    return items;
}

void WriteUserFile(std::u16string_view path, std::string_view bytes)
{
    (void)HostPath(path);
    // The path is copied into a string because a view need not end in a NUL. An existing file is
    // replaced.
    const HANDLE file = CreateFileW(std::u16string(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

void MarkSampleSharedNetwork()
{
    const std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" +
                               std::u16string(QvSample::kPrinterName);
    HKEY printer = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &printer),
              ERROR_SUCCESS);
    // Starts at zero so that, if the value cannot be read, just the two added flags are written.
    DWORD attributes = 0;
    DWORD size = sizeof(attributes);
    (void)RegQueryValueExW(printer, u"Attributes", nullptr, nullptr,
                           reinterpret_cast<BYTE*>(&attributes), &size);
    // Added to the attributes already there, so the printer keeps its other flags.
    attributes |= PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
    EXPECT_EQ(RegSetValueExW(printer, u"Attributes", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&attributes), sizeof(attributes)),
              ERROR_SUCCESS);
    RegCloseKey(printer);
}

void MakeSharedConnection(DWORD despooling)
{
    MarkSampleSharedNetwork();
    std::u16string name(QvSample::kPrinterName);
    // Writing printer data needs administer access, which a handle opened with default rights may
    // lack.
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE writable = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &writable, &admin));
    EXPECT_EQ(SetPrinterDataW(writable, const_cast<LPWSTR>(u"EMFDespoolingSetting"), REG_DWORD,
                              reinterpret_cast<BYTE*>(&despooling), sizeof(despooling)),
              ERROR_SUCCESS);
    ClosePrinter(writable);
}

} // namespace QvTest
