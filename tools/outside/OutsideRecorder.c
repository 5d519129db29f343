/* The record and script shared by every outside-library stand-in (one copy in each library). */
#define QV_OUTSIDE_LIBRARY
#include "OutsideRecorder.h"

#include <stdatomic.h>
#include <string.h>
#include <threads.h>

/* Keeps a bounded log of calls and a list of scripted answers in static arrays. A test resets both
   and queues answers; each recorded call then goes through QvOutsideCall, which logs it and uses
   up the first answer queued for that entry, and the test reads the log afterwards. The getters
   for a single call take no lock and return pointers into the log, so read them while no other
   thread calls or resets. */
typedef struct
{
    char entry[48];
    intptr_t args[QV_OUTSIDE_ARGS];
    char text[QV_OUTSIDE_TEXT];
    unsigned char bytes[QV_OUTSIDE_BYTES];
    size_t byteCount;
} QvCall;

typedef struct
{
    /* Holds 47 characters and the terminator; a longer name is stored cut and would not match in
       QvOutsideCall. */
    char entry[48];
    intptr_t value;
    char text[QV_OUTSIDE_TEXT];
    /* Tells a null text from an empty one, since both are stored as "". */
    int hasText;
} QvScripted;

static QvCall g_calls[QV_OUTSIDE_MAX_CALLS];
static int g_callCount;
static QvScripted g_script[QV_OUTSIDE_MAX_SCRIPT];
static int g_scriptCount;
/* A real library is called from every printing thread at once; so is its stand-in. */
static atomic_flag g_lock = ATOMIC_FLAG_INIT;

/* Held only while a record is copied, so a yielding spin is enough. */
static void Lock(void)
{
    while (atomic_flag_test_and_set_explicit(&g_lock, memory_order_acquire))
        thrd_yield();
}

static void Unlock(void)
{
    atomic_flag_clear_explicit(&g_lock, memory_order_release);
}

/* One buffer a thread, so an answer's text stays valid after Unlock even when other threads take
   answers or shift the script. */
static _Thread_local char g_answerText[QV_OUTSIDE_TEXT];

void QvOutsideCopy(char* buffer, size_t size, const char* text)
{
    if (buffer == 0 || size == 0)
        return;
    size_t n = text != 0 ? strlen(text) : 0;
    /* Leaves room for the terminator: "abcdef" into 4 bytes becomes "abc". */
    if (n > size - 1)
        n = size - 1;
    if (n > 0)
        memcpy(buffer, text, n);
    buffer[n] = 0;
}

QV_EXPORT void QvOutsideReset(void)
{
    Lock();
    /* Old rows stay in memory but lie beyond the count, so they are neither read nor matched. */
    g_callCount = 0;
    g_scriptCount = 0;
    Unlock();
}

QV_EXPORT int QvOutsideScript(const char* entry, intptr_t answer, const char* text)
{
    if (entry == 0)
        return 0;
    Lock();
    int added = g_scriptCount < QV_OUTSIDE_MAX_SCRIPT;
    if (added) {
        QvScripted* row = &g_script[g_scriptCount++];
        QvOutsideCopy(row->entry, sizeof(row->entry), entry);
        row->value = answer;
        row->hasText = text != 0;
        QvOutsideCopy(row->text, sizeof(row->text), text);
    }
    Unlock();
    return added;
}

QV_EXPORT int QvOutsideCallCount(void)
{
    Lock();
    int count = g_callCount;
    Unlock();
    return count;
}

QV_EXPORT const char* QvOutsideCallEntry(int call)
{
    return call >= 0 && call < g_callCount ? g_calls[call].entry : 0;
}

QV_EXPORT intptr_t QvOutsideCallArg(int call, int arg)
{
    /* A 0 may also be a recorded argument; compare with QvOutsideCallCount to tell them apart. */
    if (call < 0 || call >= g_callCount || arg < 0 || arg >= QV_OUTSIDE_ARGS)
        return 0;
    return g_calls[call].args[arg];
}

QV_EXPORT const char* QvOutsideCallText(int call)
{
    return call >= 0 && call < g_callCount ? g_calls[call].text : 0;
}

QV_EXPORT size_t QvOutsideCallBytes(int call, const unsigned char** bytes)
{
    if (bytes == 0 || call < 0 || call >= g_callCount)
        return 0;
    *bytes = g_calls[call].bytes;
    return g_calls[call].byteCount;
}

QvAnswer QvOutsideCall(const char* entry, const intptr_t* args, int count, const char* text1,
                       const char* text2, const void* bytes, size_t byteCount,
                       intptr_t defaultValue)
{
    Lock();
    if (g_callCount < QV_OUTSIDE_MAX_CALLS) {
        QvCall* call = &g_calls[g_callCount++];
        /* The slot may hold a call from before a reset, and fewer than QV_OUTSIDE_ARGS arguments
           may follow. */
        memset(call->args, 0, sizeof(call->args));
        QvOutsideCopy(call->entry, sizeof(call->entry), entry);
        for (int i = 0; i < count && i < QV_OUTSIDE_ARGS; ++i)
            call->args[i] = args[i];
        QvOutsideCopy(call->text, sizeof(call->text), text1);
        if (text2 != 0) {
            size_t used = strlen(call->text);
            /* Needs room for the separator and a terminator: after 254 characters '|' still fits
               with nothing behind it, after 255 the second text is dropped. */
            if (used + 1 < sizeof(call->text)) {
                call->text[used] = '|';
                QvOutsideCopy(call->text + used + 1, sizeof(call->text) - used - 1, text2);
            }
        }
        call->byteCount =
            bytes != 0 ? (byteCount < QV_OUTSIDE_BYTES ? byteCount : QV_OUTSIDE_BYTES) : 0;
        if (call->byteCount > 0)
            memcpy(call->bytes, bytes, call->byteCount);
    }
    QvAnswer answer = {defaultValue, 0};
    /* Runs even when the log is full. The first match wins, so answers for one entry come out in
       the order they were queued. */
    for (int i = 0; i < g_scriptCount; ++i) {
        if (strcmp(g_script[i].entry, entry) != 0)
            continue;
        answer.value = g_script[i].value;
        if (g_script[i].hasText) {
            QvOutsideCopy(g_answerText, sizeof(g_answerText), g_script[i].text);
            answer.text = g_answerText;
        }
        /* Closes the gap and keeps the order: with 5 rows and a match at index 2, the last 2 rows
           move down. */
        memmove(&g_script[i], &g_script[i + 1],
                (size_t)(g_scriptCount - i - 1) * sizeof(QvScripted));
        --g_scriptCount;
        break;
    }
    Unlock();
    return answer;
}
