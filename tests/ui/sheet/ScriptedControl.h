// A control of the tests' own: it matches by its window, title and id, answers each message with
// its own number and logs what it was asked.
#pragma once

#include <string>
#include <vector>

#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/IDspControl.h"

namespace QvTest {

using Qvpf::CMsgInfo;
using Qvpf::CToolTip;

// Matches by its window, title and id; answers each message with its own number and logs it.
class CScriptedControl : public Qvpf::IDspControl
{
public:
    // The log is kept by reference, so it must outlive the control. Several controls given the
    // same vector write into one list, which then shows the order of calls across them.
    CScriptedControl(std::vector<std::string>& log, std::string name, HWND window, HWND title,
                     int id)
        : m_log(log), m_name(std::move(name)), m_window(window), m_title(title), m_id(id)
    {}
    // These public fields are the answers a test may change before a call. Left alone, the control
    // initialises, wants a tooltip, does not skip validation and passes it.
    bool initOk = true;
    bool wantsTip = true;
    bool skips = false;
    bool valid = true;
    std::string hotKeys;

    bool Init(CToolTip* tooltip) override
    {
        // The entry records whether a tooltip was handed over, so a test can tell "Init+tip" from
        // plain "Init".
        Log(tooltip != nullptr ? "Init+tip" : "Init");
        return initOk;
    }
    // Zero never matches, even for a control built with id 0; the two window matches below refuse
    // null in the same way. The match methods leave no entry in the log.
    bool MatchId(int id) override { return id != 0 && id == m_id; }
    bool MatchHwnd(HWND window) override { return window != nullptr && window == m_window; }
    bool MatchTitleHwnd(HWND window) override { return window != nullptr && window == m_title; }
    bool SkipValidation() override { return skips; }
    bool Validate(intptr_t) override
    {
        Log("Validate");
        return valid;
    }
    // The comma operator writes the log entry first and then yields the number to return.
    LRESULT OnLeave(intptr_t) override { return Log("OnLeave"), 0; }
    LRESULT InitDisplay(CMsgInfo&) override { return Log("InitDisplay"), 0; }
    LRESULT OnUpdate(CMsgInfo&) override { return Log("OnUpdate"), 0x10; }
    LRESULT OnCommand(CMsgInfo&) override { return Log("OnCommand"), 5; }
    LRESULT OnHScroll(CMsgInfo&) override { return Log("OnHScroll"), 5; }
    LRESULT OnGetToolTipText(CMsgInfo&) override { return Log("OnGetToolTipText"), 6; }
    LRESULT OnDateTimeChange(CMsgInfo&) override { return Log("OnDateTimeChange"), 6; }
    LRESULT OnDeltaPos(CMsgInfo&) override { return Log("OnDeltaPos"), 6; }
    LRESULT OnDrawItem(DRAWITEMSTRUCT*) override { return Log("OnDrawItem"), 6; }
    LRESULT OnCtlColorStatic(CMsgInfo&) override { return Log("OnCtlColorStatic"), 6; }
    LRESULT OnClick(CMsgInfo&) override { return Log("OnClick"), 6; }
    LRESULT OnDblClk(CMsgInfo&) override { return Log("OnDblClk"), 6; }
    LRESULT OnItemChanged(CMsgInfo&) override { return Log("OnItemChanged"), 6; }
    LRESULT OnKeyDown(CMsgInfo&) override { return Log("OnKeyDown"), 6; }
    LRESULT OnContextMenu(CMsgInfo&) override { return Log("OnContextMenu"), 6; }
    LRESULT OnHelp(CMsgInfo&) override { return Log("OnHelp"), 6; }
    bool IsToolTipEnabled() override { return wantsTip; }
    std::string GetHotKeyText() override { return hotKeys; }

private:
    // Entries join name and call with a dot: a control named "a" logs "a.Validate".
    void Log(const std::string& what) { m_log.push_back(m_name + "." + what); }

    std::vector<std::string>& m_log;
    std::string m_name;
    HWND m_window;
    HWND m_title;
    int m_id;
};

} // namespace QvTest
