// What the features that choose a paper size without being `PaperSize` share: copies of
// `PaperSize`'s option groups, its attributes, the custom-size limits and typed answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class CFeature;
class IDeviceModelMgr;

// `PaperSize`'s option group of the selector bits, copied: its own list is rebuilt at its next
// GetOptions. False when the list cannot be read.
[[nodiscard]] bool CopyPaperSizeOptions(IDeviceModelMgr* manager, DWORD selector,
                                        std::vector<std::string>& options);

// The manager's constraint macro evaluated over its description; false without a manager.
[[nodiscard]] bool EvaluateManagerMacro(IDeviceModelMgr* manager, const char* macro,
                                        const char* feature, std::vector<std::string>& values);

// `PaperSize`'s "PaperDimension" answers (width, length in micrometres; empty when none reads)
// by option, kept while the forms manager's change count and the DEVMODE emulation stay.
struct CFormDimensionCache
{
    std::optional<uint64_t> changes;
    bool emulated = false;
    std::unordered_map<std::string, std::optional<std::pair<int32_t, int32_t>>> dimensions;
};

// Appends the options of the group whose `PaperDimension` reads and lies inside the custom-size
// limits, bounds included; E_FAIL when the group or the limits cannot be read. A cache, when
// given, answers the dimensions it has read before.
HRESULT AppendOptionsWithinLimits(IDeviceModelMgr* manager, DWORD selector,
                                  std::vector<std::string>& options,
                                  CFormDimensionCache* cache = nullptr);

// `PaperSize`'s "PaperDimension" of the option in micrometres.
[[nodiscard]] bool ReadPaperDimension(IDeviceModelMgr* manager, const std::string& option,
                                      int32_t& width, int32_t& length);

// The same attribute of the same `PaperSize` option; "DisplayName" is asked as
// "DisplayNameBase", the description's name also under DEVMODE emulation.
HRESULT AskPaperSizeAttribute(IDeviceModelMgr* manager, const char* option, const char* attribute,
                              DWORD* type, const BYTE** data, DWORD* size, LANGID language);

// Keeps the options that the feature's "@CM_<name>" macro lists, when it evaluates.
void RemoveForbidden(CFeature& feature, const char* name, std::vector<std::string>& options);

// Hands out the options as the feature's pointer array (valid until `options` changes).
HRESULT HandOutOptions(const std::vector<std::string>& options, std::vector<const char*>& pointers,
                       const char* const** names, DWORD* count);

// A string resource of the description's string DLLs; false when it cannot be loaded.
[[nodiscard]] bool LoadDescriptionString(IDeviceModelMgr* manager, UINT id, std::u16string& text);

// kADT_SIZE of the two values kept in `answer`, size 8.
HRESULT AnswerSize(int32_t (&answer)[2], int32_t width, int32_t length, DWORD* type,
                   const BYTE** data, DWORD* size);
// kADT_UNICODE of the text with the size in bytes given.
HRESULT AnswerWide(const std::u16string& text, DWORD byteSize, DWORD* type, const BYTE** data,
                   DWORD* size);
// kADT_UNICODE of string resource `id`, loaded into `cache` on first ask and sized without its
// terminator; E_FAIL when it cannot be loaded.
HRESULT AnswerDescriptionString(IDeviceModelMgr* manager, UINT id, std::u16string& cache,
                                DWORD* type, const BYTE** data, DWORD* size);
// kADT_ASCII of the text with the size given.
HRESULT AnswerAscii(const char* text, DWORD byteSize, DWORD* type, const BYTE** data, DWORD* size);

[[nodiscard]] bool IsText(const char* a, const char* b);

} // namespace Qvpf
