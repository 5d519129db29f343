/* The one control of the stand-ins for the outside libraries the driver loads by name: each
   library records its calls (entry, arguments, the texts and bytes it was given) and answers
   each entry point from a script, else with the entry's own default. The control functions are
   exported by every stand-in under the same names; each library keeps its own record. Bounded:
   at most QV_OUTSIDE_MAX_CALLS calls are kept (later ones are answered, not kept), texts are cut
   to QV_OUTSIDE_TEXT - 1 bytes and bytes to QV_OUTSIDE_BYTES. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#define QV_OUTSIDE_MAX_CALLS 256
#define QV_OUTSIDE_MAX_SCRIPT 64
#define QV_OUTSIDE_ARGS 8
#define QV_OUTSIDE_TEXT 256
#define QV_OUTSIDE_BYTES 8192

#ifdef __cplusplus
extern "C" {
#endif

/* The controls, as a test or host looks them up with GetProcAddress. */
typedef void (*QvOutsideResetProc)(void);
/* Appends an answer for the entry's next call; the text (or null) is what the entry writes to
   its output, in the entry's own form. 0 when the script is full. */
typedef int (*QvOutsideScriptProc)(const char* entry, intptr_t answer, const char* text);
typedef int (*QvOutsideCallCountProc)(void);
/* The call's entry name, argument, texts ("first|second") and bytes; null or 0 past the end. */
typedef const char* (*QvOutsideCallEntryProc)(int call);
typedef intptr_t (*QvOutsideCallArgProc)(int call, int arg);
typedef const char* (*QvOutsideCallTextProc)(int call);
typedef size_t (*QvOutsideCallBytesProc)(int call, const unsigned char** bytes);

#ifdef QV_OUTSIDE_LIBRARY

#define QV_EXPORT __attribute__((visibility("default")))
#define QV_ARG(x) ((intptr_t)(x))

/* One answer: the scripted one, or the default with no text. */
typedef struct
{
    intptr_t value;
    const char* text; /* valid until the next call into the library */
} QvAnswer;

/* Records the call and takes its answer. Texts and bytes may be null. */
QvAnswer QvOutsideCall(const char* entry, const intptr_t* args, int count, const char* text1,
                       const char* text2, const void* bytes, size_t byteCount,
                       intptr_t defaultValue);

/* Copies text into a buffer of size bytes, cut and always terminated. */
void QvOutsideCopy(char* buffer, size_t size, const char* text);

#endif

#ifdef __cplusplus
}
#endif
