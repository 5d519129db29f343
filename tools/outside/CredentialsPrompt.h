// The credentials prompt component's classes and interfaces as its stand-in serves them.
#pragma once

#include "platform/WinCom.h"

// The newer component's class and interface, then the older one's.
inline constexpr CLSID kCredentialsPromptClass = {
    0x8970D370, 0x46AA, 0x4BA5, {0x80, 0x7D, 0x62, 0x55, 0x99, 0xB5, 0xD5, 0xFF}};
inline constexpr IID kCredentialsPromptInterface = {
    0x5DC6B71B, 0x245B, 0x4CDE, {0xB7, 0x1C, 0xFB, 0x79, 0xDC, 0x7A, 0xD1, 0x4F}};
inline constexpr CLSID kOlderCredentialsPromptClass = {
    0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
inline constexpr IID kOlderCredentialsPromptInterface = {
    0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};

// Both interfaces have these operations. Rules and field orders are 8-bit strings one after the
// other, ended by an empty one; the answer comes back in that form as "name=value" pairs.
// AddField answers 0 when the field is declared; ShowDialog 0 confirmed, 1 cancelled.
struct ICredentialsPrompt : IUnknown
{
    virtual int32_t STDMETHODCALLTYPE SetLanguage(int32_t language) = 0;
    virtual int32_t STDMETHODCALLTYPE Reserved() = 0;
    virtual int32_t STDMETHODCALLTYPE AddField(const char* name, const char* rules) = 0;
    virtual int32_t STDMETHODCALLTYPE ShowDialog(HWND parent, const char* order, char* answer,
                                                 uint32_t size) = 0;
};
