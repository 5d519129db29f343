/* Stand-in of the document-monitor client: its seventeen Hdm entry points, recorded and
   answered from the script. HdmInitializeDocMon answers a session handle by default, every
   other entry 0. The data entries keep the job record they are given: the converted form
   (536 + 660 bytes a destination, the count at offset 0) for HdmSetHdmData, the job record
   (608 + 812 bytes a destination, the count at offset 4) for HdmSetHdmDataEx, at most eight
   destinations. QV_DOCMON_NO_DATA_EX leaves out HdmSetHdmDataEx, QV_DOCMON_NO_SET_JOB_ID the
   required HdmSetJobId. */
#define QV_OUTSIDE_LIBRARY
#include "OutsideRecorder.h"

#include <string.h>

static int g_session; /* its address is the session handle */

/* An entry whose arguments the driver never passes: up to four, kept as given. */
#define QV_DOCMON_ENTRY(name)                                                                      \
    QV_EXPORT intptr_t name(intptr_t a, intptr_t b, intptr_t c, intptr_t d)                        \
    {                                                                                              \
        const intptr_t args[] = {a, b, c, d};                                                      \
        return QvOutsideCall(#name, args, 4, 0, 0, 0, 0, 0).value;                                 \
    }

QV_DOCMON_ENTRY(HdmSetGroupStyle)
QV_DOCMON_ENTRY(HdmSetDestinationCount)
QV_DOCMON_ENTRY(HdmSetPortName)
QV_DOCMON_ENTRY(HdmSetFriendlyName)
QV_DOCMON_ENTRY(HdmSetParamStyle)
QV_DOCMON_ENTRY(HdmExecDocMonPreferences)
QV_DOCMON_ENTRY(HdmSetJobDestinations)
QV_DOCMON_ENTRY(HdmExecDocMonWithStatus)
QV_DOCMON_ENTRY(HdmExecDocMonPreferencesWithStatus)
#ifndef QV_DOCMON_NO_SET_JOB_ID
QV_DOCMON_ENTRY(HdmSetJobId)
#endif

QV_EXPORT void* HdmInitializeDocMon(int32_t flag)
{
    const intptr_t args[] = {flag};
    return (void*)QvOutsideCall("HdmInitializeDocMon", args, 1, 0, 0, 0, 0, QV_ARG(&g_session))
        .value;
}

QV_EXPORT int32_t HdmUnInitializeDocMon(void* session)
{
    const intptr_t args[] = {QV_ARG(session)};
    return (int32_t)QvOutsideCall("HdmUnInitializeDocMon", args, 1, 0, 0, 0, 0, 0).value;
}

/* The text, when scripted, is the identifier written to the caller's 64-byte field: a text of
   64 bytes or more fills it without a NUL, as a careless client may. */
static void PutId(char* field, const char* text)
{
    size_t length = strlen(text);
    if (length >= 64) {
        memcpy(field, text, 64);
        return;
    }
    memcpy(field, text, length + 1);
}

QV_EXPORT int32_t HdmCreateJobId(void* session, char* jobId)
{
    const intptr_t args[] = {QV_ARG(session), QV_ARG(jobId)};
    QvAnswer answer = QvOutsideCall("HdmCreateJobId", args, 2, 0, 0, 0, 0, 0);
    if (jobId != 0 && answer.text != 0)
        PutId(jobId, answer.text);
    return (int32_t)answer.value;
}

QV_EXPORT int32_t HdmCreateClientId(void* session, char* clientId)
{
    const intptr_t args[] = {QV_ARG(session), QV_ARG(clientId)};
    QvAnswer answer = QvOutsideCall("HdmCreateClientId", args, 2, 0, 0, 0, 0, 0);
    if (clientId != 0 && answer.text != 0)
        PutId(clientId, answer.text);
    return (int32_t)answer.value;
}

QV_EXPORT intptr_t HdmExecDocMon(intptr_t argument)
{
    const intptr_t args[] = {argument};
    return QvOutsideCall("HdmExecDocMon", args, 1, 0, 0, 0, 0, 0).value;
}

/* The size of a record from its own count, at most eight destinations. */
static size_t RecordSize(const unsigned char* record, size_t countAt, size_t head, size_t entry)
{
    if (record == 0)
        return 0;
    int32_t count = 0;
    memcpy(&count, record + countAt, 4);
    if (count < 0)
        count = 0;
    if (count > 8)
        count = 8;
    return head + (size_t)count * entry;
}

QV_EXPORT int32_t HdmSetHdmData(void* session, const unsigned char* record)
{
    const intptr_t args[] = {QV_ARG(session), QV_ARG(record)};
    return (int32_t)QvOutsideCall("HdmSetHdmData", args, 2, 0, 0, record,
                                  RecordSize(record, 0, 536, 660), 0)
        .value;
}

#ifndef QV_DOCMON_NO_DATA_EX
QV_EXPORT int32_t HdmSetHdmDataEx(void* session, const unsigned char* record)
{
    const intptr_t args[] = {QV_ARG(session), QV_ARG(record)};
    return (int32_t)QvOutsideCall("HdmSetHdmDataEx", args, 2, 0, 0, record,
                                  RecordSize(record, 4, 608, 812), 0)
        .value;
}
#endif
