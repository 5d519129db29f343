// What opening a printer's settings costs: the container over the sample printer's description
// with current layout caches (construct, load, read every setting) beside reading every stored
// value of the printer and its user key directly and finding each setting among them, and a read
// of one loaded value.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/CHandleOwner.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/TextConvert.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/WinString.h"
#include "platform/emu/EmuMachine.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

using QvBench::Die;

struct CSample
{
    HANDLE printer = nullptr;
    std::shared_ptr<CDeviceDescription_PlugIn_bin> description;
    std::vector<std::string> keywords;
    std::u16string userKey; // below HKEY_CURRENT_USER
};

CSample& Sample()
{
    static CSample sample = [] {
        QvEmu::UseFreshMachine();
        if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
            Die("cannot install the sample printer");
        CSample s;
        std::u16string name(QvSample::kPrinterName);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(name.data(), &s.printer, &defaults))
            Die("cannot open the sample printer");
        s.description = CDXDSingleton::GetInstance().Get(s.printer);
        std::vector<DxdNodeRef> features;
        (void)s.description->FindNodes(nullptr, "*Feature:", features);
        for (const DxdNodeRef& feature : features)
            s.keywords.emplace_back(s.description->GetNodeValue(&feature));
        SetIsPostScriptCore(kUnidrvCore);
        // The first container writes the layout caches; the measured ones find them current.
        std::vector<BYTE> part(64 * 1024);
        CPrinterDriverSettings warmUp(s.description.get(), s.printer, part);
        if (!GetPerPrinterUserKey(s.printer, s.userKey))
            Die("the printer has no per-user key");
        return s;
    }();
    return sample;
}

// Every application pays this when it opens the printer's settings. One iteration is a function
// of its own, so that a profile can take it by name (callgrind
// --toggle-collect=*OpenLoadAndReadAll*).
[[gnu::noinline]] void OpenLoadAndReadAll(CSample& sample, std::vector<BYTE>& part)
{
    CPrinterDriverSettings settings(sample.description.get(), sample.printer, part);
    settings.Load(sample.printer, 4);
    for (const std::string& keyword : sample.keywords) {
        std::string text;
        benchmark::DoNotOptimize(settings.GetValue(nullptr, 0, keyword.c_str(), text));
    }
}

void BM_ContainerLoadAndReadAll(benchmark::State& state)
{
    CSample& sample = Sample();
    std::vector<BYTE> part(64 * 1024);
    for (auto _ : state)
        OpenLoadAndReadAll(sample, part);
}
BENCHMARK(BM_ContainerLoadAndReadAll)->Unit(benchmark::kMicrosecond);

// Stored values by upper-case name, whatever key holds them.
using StoredValues = std::map<std::u16string, std::vector<BYTE>>;

std::u16string UpperName(std::u16string name)
{
    static_cast<void>(CharUpperBuffW(name.data(), static_cast<DWORD>(name.size())));
    return name;
}

// Every value of the printer-data key and of its sub keys, one enumeration each.
void ReadPrinterDataTree(HANDLE printer, const std::u16string& key, StoredValues& values)
{
    DWORD needed = 0;
    DWORD count = 0;
    if (EnumPrinterDataExW(printer, key.c_str(), nullptr, 0, &needed, &count) == ERROR_MORE_DATA) {
        std::vector<BYTE> buffer(needed);
        if (EnumPrinterDataExW(printer, key.c_str(), buffer.data(), needed, &needed, &count) ==
            ERROR_SUCCESS) {
            const auto* records = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
            for (DWORD i = 0; i < count; ++i)
                values[UpperName(records[i].pValueName)].assign(
                    records[i].pData, records[i].pData + records[i].cbData);
        }
    }
    DWORD size = 0;
    if (EnumPrinterKeyW(printer, key.c_str(), nullptr, 0, &size) != ERROR_MORE_DATA)
        return;
    std::u16string names(size / sizeof(WCHAR), u'\0');
    if (EnumPrinterKeyW(printer, key.c_str(), names.data(), size, &size) != ERROR_SUCCESS)
        return;
    for (size_t at = 0; at < names.size() && names[at] != u'\0';) {
        const size_t end = names.find(u'\0', at);
        ReadPrinterDataTree(printer, key + u"\\" + names.substr(at, end - at), values);
        at = end + 1;
    }
}

// Every value of the user's key and of its sub keys.
void ReadUserTree(HKEY key, StoredValues& values)
{
    std::vector<WCHAR> name(16384);
    std::vector<BYTE> data(64 * 1024);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(),
                          &size) != ERROR_SUCCESS)
            break;
        values[UpperName(std::u16string(name.data(), nameLength))].assign(data.data(),
                                                                          data.data() + size);
    }
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            break;
        CRegKeyOwner child;
        if (RegOpenKeyExW(key, name.data(), 0, KEY_READ, child.Out()) == ERROR_SUCCESS)
            ReadUserTree(child.Get(), values);
    }
}

// The baseline: the bytes the settings come from, read with one enumeration per key, and each
// setting looked up among them by name.
void BM_StoredBytesReadDirectly(benchmark::State& state)
{
    CSample& sample = Sample();
    size_t found = 0;
    for (auto _ : state) {
        StoredValues values;
        ReadPrinterDataTree(sample.printer, u"PrinterDriverData", values);
        CRegKeyOwner user;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, sample.userKey.c_str(), 0, KEY_READ, user.Out()) ==
            ERROR_SUCCESS)
            ReadUserTree(user.Get(), values);
        found = 0;
        for (const std::string& keyword : sample.keywords)
            found += values.count(UpperName(Utf8ToWide(keyword)));
        benchmark::DoNotOptimize(found);
    }
    state.counters["settings"] = static_cast<double>(sample.keywords.size());
    state.counters["stored"] = static_cast<double>(found);
}
BENCHMARK(BM_StoredBytesReadDirectly)->Unit(benchmark::kMicrosecond);

// A value already loaded: what the user interface pays per read.
void BM_LoadedValueRead(benchmark::State& state)
{
    CSample& sample = Sample();
    std::vector<BYTE> part(64 * 1024);
    CPrinterDriverSettings settings(sample.description.get(), sample.printer, part);
    settings.Load(sample.printer, 4);
    std::string text;
    (void)settings.GetValue(nullptr, 0, "StatusMonitor", text);
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.GetValue(nullptr, 0, "StatusMonitor", text));
}
BENCHMARK(BM_LoadedValueRead);

} // namespace

BENCHMARK_MAIN();
