// The record of the render side: plug-in calls, engine calls and their order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/WinTypes.h"
#include "platform/emu/EmuPicture.h"

namespace QvPlatform {

bool RecordingOn();

// Marks the thread as inside a plug-in call for its lifetime and records the call: its place in
// the order at the start, its result and the last error at the end.
class CPluginCallScope
{
public:
    CPluginCallScope(uint32_t device, const char* name, std::string arguments);
    ~CPluginCallScope();
    CPluginCallScope(const CPluginCallScope&) = delete;
    CPluginCallScope& operator=(const CPluginCallScope&) = delete;

    void SetResult(std::string result) { m_result = std::move(result); }

private:
    size_t m_index = SIZE_MAX;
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
