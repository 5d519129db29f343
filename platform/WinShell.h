// Starting a program or opening an address through the shell.
//
// Emulation: nothing is started. Each call is recorded (platform/emu/EmuProcess.h) and answers
// as the shell would: SE_ERR_FNF for a file path that names no file on the machine, otherwise
// the scripted answer, 42 (started) by default.
#pragma once

#include "platform/WinTypes.h"

// Show commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

// Answers of 32 and below are errors.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5

// A null verb is the default one; the file is a program, a document or an address ("http:...").
extern "C" HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile,
                                          LPCWSTR lpParameters, LPCWSTR lpDirectory, INT nShowCmd);
