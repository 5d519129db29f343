// The record of the render side: plug-in calls, engine calls and their order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/WinTypes.h"
#include "platform/emu/EmuPicture.h"

namespace QvPlatform {

bool RecordingOn();

// Marks the thread as inside a plug-in call for its lifetime and records the call: its place in
// the order at the start, its result and the last error at the end.
// Writes out a call's arguments from what it keeps of them, when the record is read.
using CDescribe = std::function<std::string()>;

class CPluginCallScope
{
public:
    CPluginCallScope(uint32_t device, const char* name, std::string arguments);
    // The arguments written only if the record is read while it still holds the call.
    CPluginCallScope(uint32_t device, const char* name, CDescribe describe);
    ~CPluginCallScope();
    CPluginCallScope(const CPluginCallScope&) = delete;
    CPluginCallScope& operator=(const CPluginCallScope&) = delete;

    void SetResult(std::string result) { m_result = std::move(result); }

private:
    void Begin(uint32_t device, const char* name, std::string arguments, CDescribe describe);

    uint64_t m_index = UINT64_MAX;
    std::string m_result;
};

// True while the thread runs inside a plug-in call.
bool InPluginCall();

// Records an engine service call when recording is on.
void RecordEngineCall(const char* name, std::string arguments, std::string result,
                      std::optional<QvEmu::CPicture> band = std::nullopt, RECT bandRect = {});

// Text forms of results.
std::string HresultText(HRESULT hr);
std::string BoolText(BOOL value);

} // namespace QvPlatform
