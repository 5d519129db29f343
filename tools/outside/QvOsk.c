/* Stand-in of the image and colour library's interface ("QVOskIF.dll"): its sixteen OSK_ entry
   points, recorded with their arguments and answered from the script (0 by default, the context
   for OSK_LoadOSK32). Every call succeeds without changing pixels: conversions copy, the
   solid-colour correction hands its three values back. QV_OSK_NO_PKCORRECT leaves out
   OSK_WOPAPkCorrect. */
#define QV_OUTSIDE_LIBRARY
#include "OutsideRecorder.h"

#include <string.h>

/* Every entry point lays its arguments out as an intptr_t array, hands them to QvOutsideCall under
   its own name, and passes the scripted value on or, for the void entries, drops it. Calls that
   only look at pixels, or take nothing but a context, go through Status; those with a source and a
   destination go through Convert, which also copies. No state is kept here between calls: the
   context is recorded but not checked, so no order of calls is enforced. */
static int g_context; /* its address is the one context */

/* The engine path as text for the record: UTF-16 units cut to bytes. */
static void PathText(const uint16_t* path, char* text, size_t size)
{
    /* A null path gives an empty text. One byte stays reserved for the NUL, so a size of 4 keeps
       at most three characters. */
    size_t i = 0;
    for (; path != 0 && path[i] != 0 && i + 1 < size; ++i)
        text[i] = path[i] < 0x80 ? (char)path[i] : '?';
    text[i] = 0;
}

/* Records four arguments whatever the entry; those without an image pass zeros for the last three,
   which makes the byte count 0. */
static int Status(const char* entry, intptr_t context, const void* pixels, int width, int rows)
{
    const intptr_t args[] = {context, QV_ARG(pixels), width, rows};
    /* Three bytes a pixel without row padding: 10 by 4 gives 120. The cast comes first so that the
       product is formed in size_t rather than int. */
    const size_t bytes = pixels != 0 && width > 0 && rows > 0 ? (size_t)width * rows * 3 : 0;
    return (int)QvOutsideCall(entry, args, 4, 0, 0, pixels, bytes, 0).value;
}

/* Records the source pixels before the copy, so the record holds them even when both buffers
   overlap. */
static int Convert(const char* entry, intptr_t context, const unsigned char* source,
                   unsigned char* destination, int width, int rows)
{
    const intptr_t args[] = {context, QV_ARG(source), QV_ARG(destination), width, rows};
    const size_t bytes = source != 0 && width > 0 && rows > 0 ? (size_t)width * rows * 3 : 0;
    const int result = (int)QvOutsideCall(entry, args, 5, 0, 0, source, bytes, 0).value;
    /* A scripted non-zero result leaves the destination untouched, as a failed conversion.
       In-place calls need no copy, and memmove allows buffers that partly overlap. */
    if (result == 0 && source != 0 && destination != 0 && source != destination)
        memmove(destination, source, bytes);
    return result;
}

QV_EXPORT intptr_t OSK_LoadOSK32(const uint16_t* enginePath)
{
    char text[QV_OUTSIDE_TEXT];
    PathText(enginePath, text, sizeof(text));
    const intptr_t args[] = {QV_ARG(enginePath)};
    /* The recorder gets the cut-down text, while the argument array keeps the caller's own
       pointer. */
    return QvOutsideCall("OSK_LoadOSK32", args, 1, text, 0, 0, 0, QV_ARG(&g_context)).value;
}

QV_EXPORT void OSK_FreeOSK32(intptr_t context)
{
    (void)Status("OSK_FreeOSK32", context, 0, 0, 0);
}

QV_EXPORT int OSK_CreateParam_Begin32(intptr_t context, int setting)
{
    const intptr_t args[] = {context, setting};
    return (int)QvOutsideCall("OSK_CreateParam_Begin32", args, 2, 0, 0, 0, 0, 0).value;
}

QV_EXPORT int OSK_CreateParam32(intptr_t context, const unsigned char* pixels, int width, int rows)
{
    return Status("OSK_CreateParam32", context, pixels, width, rows);
}

QV_EXPORT int OSK_CreateParam_End32(intptr_t context)
{
    return Status("OSK_CreateParam_End32", context, 0, 0, 0);
}

QV_EXPORT void OSK_DeleteParam32(intptr_t context)
{
    (void)Status("OSK_DeleteParam32", context, 0, 0, 0);
}

QV_EXPORT int OSK_ColorConvert32(intptr_t context, const unsigned char* source,
                                 unsigned char* destination, int width, int rows)
{
    return Convert("OSK_ColorConvert32", context, source, destination, width, rows);
}

QV_EXPORT int OSK_CreateWOPAParam_Begin(intptr_t context)
{
    return Status("OSK_CreateWOPAParam_Begin", context, 0, 0, 0);
}

QV_EXPORT void OSK_WOPADeleteHandle(intptr_t context)
{
    (void)Status("OSK_WOPADeleteHandle", context, 0, 0, 0);
}

QV_EXPORT int OSK_WOPAExtract(intptr_t context, const unsigned char* pixels, int width, int rows)
{
    return Status("OSK_WOPAExtract", context, pixels, width, rows);
}

QV_EXPORT int OSK_WOPAJudge(intptr_t context, const unsigned char* pixels, int width, int rows)
{
    return Status("OSK_WOPAJudge", context, pixels, width, rows);
}

QV_EXPORT int OSK_WOPADeNoise(intptr_t context, const unsigned char* source,
                              unsigned char* destination, int width, int rows)
{
    return Convert("OSK_WOPADeNoise", context, source, destination, width, rows);
}

QV_EXPORT int OSK_WOPAGetInfoSpLogo(intptr_t context)
{
    return Status("OSK_WOPAGetInfoSpLogo", context, 0, 0, 0);
}

QV_EXPORT int OSK_WOPAConvSpLogo(intptr_t context)
{
    return Status("OSK_WOPAConvSpLogo", context, 0, 0, 0);
}

/* The value is the scripted text as a number (0 without one). */
QV_EXPORT int OSK_WOPAGetInfoOor(intptr_t context, uint32_t* value)
{
    const intptr_t args[] = {context, QV_ARG(value)};
    QvAnswer answer = QvOutsideCall("OSK_WOPAGetInfoOor", args, 2, 0, 0, 0, 0, 0);
    if (value != 0) {
        /* Reading stops at the first character that is not a digit, so "12a" gives 12 and a
           missing text gives 0. Larger numbers wrap as uint32_t does. */
        uint32_t n = 0;
        for (const char* c = answer.text; c != 0 && *c >= '0' && *c <= '9'; ++c)
            n = n * 10 + (uint32_t)(*c - '0');
        *value = n;
    }
    return (int)answer.value;
}

#ifndef QV_OSK_NO_PKCORRECT
QV_EXPORT int OSK_WOPAPkCorrect(intptr_t context, uint16_t* first, uint16_t* second,
                                uint16_t* third)
{
    /* A null pointer is recorded as -1, which no 16-bit value from 0 to 65535 can equal. The
       values are only read, so the caller finds them unchanged. */
    const intptr_t args[] = {context, first != 0 ? *first : -1, second != 0 ? *second : -1,
                             third != 0 ? *third : -1};
    return (int)QvOutsideCall("OSK_WOPAPkCorrect", args, 4, 0, 0, 0, 0, 0).value;
}
#endif
