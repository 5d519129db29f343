// The window system's ANSI message box: its texts are read in the machine's ANSI code page
// (GetACP) and shown as MessageBoxW shows them; the record holds them widened.
#pragma once

#include "platform/WinUser.h"

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
