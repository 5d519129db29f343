/* Stand-in of the fax library: its seven entry points, recorded and answered from the script.
   SetHelpFax answers 1 and the start calls 1 (done) by default. A start call's text is the
   destination it writes to the buffer (25,712 bytes) and, for the Ex forms, into the address
   record as the single destination (kind 2), unless a cover record is scripted
   (QvFaxScriptRecord): then the Ex forms fill that one. QV_FAX_NO_EX3 leaves out
   StartDocFaxEx3. */
#define QV_OUTSIDE_LIBRARY
#include "OutsideRecorder.h"

#include <string.h>

#define QV_FAX_BUFFER 25712

/* The destination the last Ex start call handed out, owned here until FreeAllocatedMemory_Fax. */
static uint16_t g_destination[QV_OUTSIDE_TEXT];

static void WriteBuffer(char* buffer, const char* text)
{
    if (buffer != 0 && text != 0)
        QvOutsideCopy(buffer, QV_FAX_BUFFER, text);
}

/* The scripted cover record: its first seven bytes and its eight strings in pointer order
   (destination list, destination text, comment, sender lines 1, 2, 5, 4, 3), each ASCII. */
#define QV_FAX_RECORD_TEXT 1024
static int g_recordScripted;
static unsigned char g_head[7];
static int g_has[8];
static uint16_t g_texts[8][QV_FAX_RECORD_TEXT];

/* Scripts the record the Ex forms fill: `head` its first seven bytes, `texts` eight strings
   (null for a null pointer), the list's entries parted by '|'. A null head forgets the script.
   1 when taken. */
QV_EXPORT int QvFaxScriptRecord(const unsigned char* head, const char* const* texts)
{
    g_recordScripted = head != 0 && texts != 0;
    if (!g_recordScripted)
        return 1;
    memcpy(g_head, head, sizeof(g_head));
    for (int i = 0; i < 8; ++i) {
        g_has[i] = texts[i] != 0;
        size_t n = 0;
        /* Two places kept for the list's closing NULs. */
        for (; g_has[i] && texts[i][n] != 0 && n + 2 < QV_FAX_RECORD_TEXT; ++n)
            g_texts[i][n] = (i == 0 && texts[i][n] == '|') ? 0 : (unsigned char)texts[i][n];
        g_texts[i][n] = 0;
        g_texts[i][n + 1] = 0;
    }
    return 1;
}

static void FillScriptedRecord(unsigned char* record)
{
    memset(record, 0, 72);
    memcpy(record, g_head, sizeof(g_head));
    for (int i = 0; i < 8; ++i) {
        const uint16_t* text = g_has[i] ? g_texts[i] : 0;
        memcpy(record + 8 + 8 * i, &text, sizeof(text));
    }
}

/* The 72-byte address record: kind 2 with the text as its destination (8-bit to UTF-16, the
   texts are ASCII), or the scripted record. */
static void FillRecord(unsigned char* record, const char* text)
{
    if (record != 0 && g_recordScripted) {
        FillScriptedRecord(record);
        return;
    }
    if (record == 0 || text == 0)
        return;
    size_t n = 0;
    for (; text[n] != 0 && n + 1 < QV_OUTSIDE_TEXT; ++n)
        g_destination[n] = (unsigned char)text[n];
    g_destination[n] = 0;
    memset(record, 0, 72);
    record[5] = 2;
    const uint16_t* destination = g_destination;
    memcpy(record + 16, &destination, sizeof(destination));
}

QV_EXPORT int SetHelpFax(const char* helpFile)
{
    const intptr_t args[] = {QV_ARG(helpFile)};
    return (int)QvOutsideCall("SetHelpFax", args, 1, helpFile, 0, 0, 0, 1).value;
}

QV_EXPORT int StartDocFax(intptr_t zero, void* window, char* buffer, uint32_t flags)
{
    const intptr_t args[] = {zero, QV_ARG(window), QV_ARG(buffer), flags};
    QvAnswer answer = QvOutsideCall("StartDocFax", args, 4, buffer, 0, 0, 0, 1);
    WriteBuffer(buffer, answer.text);
    return (int)answer.value;
}

QV_EXPORT int StartDocFaxEx(intptr_t zero, void* window, char* buffer, uint32_t flags,
                            void* printer, unsigned char* record)
{
    const intptr_t args[] = {zero,  QV_ARG(window),  QV_ARG(buffer),
                             flags, QV_ARG(printer), QV_ARG(record)};
    QvAnswer answer = QvOutsideCall("StartDocFaxEx", args, 6, buffer, 0, 0, 0, 1);
    WriteBuffer(buffer, answer.text);
    FillRecord(record, answer.text);
    return (int)answer.value;
}

#ifndef QV_FAX_NO_EX3

/* The 40-byte device record is kept with the call. */
QV_EXPORT int StartDocFaxEx3(intptr_t zero, void* window, char* buffer, uint32_t flags,
                             void* printer, unsigned char* record, const unsigned char* device,
                             int32_t addressLimit)
{
    const intptr_t args[] = {zero,           QV_ARG(window), QV_ARG(buffer), flags, QV_ARG(printer),
                             QV_ARG(record), QV_ARG(device), addressLimit};
    QvAnswer answer =
        QvOutsideCall("StartDocFaxEx3", args, 8, buffer, 0, device, device != 0 ? 40 : 0, 1);
    WriteBuffer(buffer, answer.text);
    FillRecord(record, answer.text);
    return (int)answer.value;
}

#endif

QV_EXPORT int FreeAllocatedMemory_Fax(unsigned char* record)
{
    const intptr_t args[] = {QV_ARG(record)};
    return (int)QvOutsideCall("FreeAllocatedMemory_Fax", args, 1, 0, 0, 0, 0, 0).value;
}

QV_EXPORT int uiPhonebook(void* window, const char* phonebookKey, uint32_t flags)
{
    const intptr_t args[] = {QV_ARG(window), QV_ARG(phonebookKey), flags};
    return (int)QvOutsideCall("uiPhonebook", args, 3, phonebookKey, 0, 0, 0, 0).value;
}

QV_EXPORT int uiPhonebookEx(void* window, const char* phonebookKey, uint32_t flags)
{
    const intptr_t args[] = {QV_ARG(window), QV_ARG(phonebookKey), flags};
    return (int)QvOutsideCall("uiPhonebookEx", args, 3, phonebookKey, 0, 0, 0, 0).value;
}
