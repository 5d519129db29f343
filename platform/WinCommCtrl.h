// Common controls the window system gives: image lists and the scaled icon load.
//
// Emulation notes: an image list keeps each image as a 32-bit picture and a mask; drawing goes
// through the icon drawing of platform/WinUser.h.
#pragma once

#include "platform/WinUser.h"

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

#define ILC_MASK 0x00000001u
#define ILC_COLOR 0x00000000u
#define ILC_COLOR4 0x00000004u
#define ILC_COLOR8 0x00000008u
#define ILC_COLOR16 0x00000010u
#define ILC_COLOR24 0x00000018u
#define ILC_COLOR32 0x00000020u

#define ILD_NORMAL 0x00000000u
#define ILD_TRANSPARENT 0x00000001u
#define ILD_MASK 0x00000010u

extern "C" {

// Images of cx by cy pixels; at most 65,536 of them.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
// One image per cx of the bitmap's width; the index of the first, -1 on failure. Without a mask
// (or without ILC_MASK) the images are opaque.
int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// The mask made from the colour: pixels of crMask show through.
int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
// i -1 adds; another index replaces. The icon is scaled to the list's size.
int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);

// The icon of the size, scaled down from a larger image when there is no exact one.
HRESULT WINAPI LoadIconWithScaleDown(HINSTANCE hinst, LPCWSTR pszName, int cx, int cy,
                                     HICON* phico);

} // extern "C"

inline int ImageList_AddIcon(HIMAGELIST himl, HICON hicon)
{
    return ImageList_ReplaceIcon(himl, -1, hicon);
}
