/* The device-configuration library as the installed_options_answer fuzz target scripts it: the
   twelve QVZADC_ entry points answer from the fuzz input, writing its bytes as they are (a value
   text may fill its 256 bytes without a NUL, a tray record its 576), and count their calls. It
   links nothing of the project, so the fuzz build can build it without the fuzzer runtime.

   Script: byte 0 the result of every value entry the script does not name (signed), byte 1 the
   number those answers write when that result is 0 (texts and tray records get nothing); then
   records of [kind, name (value and attribute kinds only, ended
   by NUL), index, result (signed), length (2 bytes, little-endian), bytes]. Kinds: 'O' open (a
   result other than 0 gives no handle), 'A' attribute, 'E' select, 'B' flag, 'I' number, 'S'
   text, 'n' and 'N' the plain and Ex tray counts, 't' and 'T' the plain and Ex tray records, 'C'
   the character set. Numbers and flags are the bytes given, little-endian, zero-extended; a
   record without bytes writes nothing. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define FUZZ_EXPORT __attribute__((visibility("default")))

enum
{
    kMaxRecords = 512,
    kMaxName = 64,
    kTextBytes = 256,
    kTrayBytes = 576,
};

typedef struct
{
    char kind;
    char name[kMaxName];
    int index;
    int result;
    const unsigned char* bytes;
    size_t length;
} Record;

static Record g_records[kMaxRecords];
static int g_recordCount;
static int g_defaultResult;
static int g_defaultValue;
static int g_device; /* its address is the device handle */
static int g_open;
static int g_trayReads;
static int g_highestIndex;
static int g_calls;

/* Takes the script; its bytes must stay valid until the next script. */
FUZZ_EXPORT void FuzzAdcScript(const unsigned char* data, size_t size)
{
    g_recordCount = 0;
    g_defaultResult = size > 0 ? (signed char)data[0] : 2;
    g_defaultValue = size > 1 ? (signed char)data[1] : 0;
    g_open = 0;
    g_trayReads = 0;
    g_highestIndex = -1;
    g_calls = 0;
    size_t at = 2;
    while (at < size && g_recordCount < kMaxRecords) {
        Record* record = &g_records[g_recordCount];
        memset(record, 0, sizeof(*record));
        record->kind = (char)data[at++];
        if (strchr("ABIS", record->kind) != NULL) {
            size_t n = 0;
            while (at < size && data[at] != 0) {
                if (n + 1 < kMaxName)
                    record->name[n++] = (char)data[at];
                ++at;
            }
            ++at; /* the NUL */
        }
        if (at + 4 > size)
            break;
        record->index = data[at];
        record->result = (signed char)data[at + 1];
        size_t length = (size_t)data[at + 2] | (size_t)data[at + 3] << 8;
        at += 4;
        if (length > size - at)
            length = size - at;
        record->bytes = data + at;
        record->length = length;
        at += length;
        ++g_recordCount;
    }
}

/* Devices opened and not closed; tray records read; the highest index a value was asked
   at; calls of any entry point. */
FUZZ_EXPORT int FuzzAdcOpenDevices(void)
{
    return g_open;
}
FUZZ_EXPORT int FuzzAdcTrayReads(void)
{
    return g_trayReads;
}
FUZZ_EXPORT int FuzzAdcHighestIndex(void)
{
    return g_highestIndex;
}
FUZZ_EXPORT int FuzzAdcCalls(void)
{
    return g_calls;
}

static const Record* Find(char kind, const char* name, int index)
{
    ++g_calls;
    for (int i = 0; i < g_recordCount; ++i) {
        const Record* record = &g_records[i];
        if (record->kind == kind && record->index == index &&
            (name == NULL || strncmp(record->name, name, kMaxName) == 0))
            return record;
    }
    return NULL;
}

/* A value entry's answer: the record's bytes into out (at most room), else the defaults. */
static int Answer(char kind, const char* name, int index, void* out, size_t room)
{
    if (index > g_highestIndex)
        g_highestIndex = index;
    const Record* record = Find(kind, name, index);
    if (record == NULL) {
        if (out != NULL && room >= 1 && g_defaultResult == 0) {
            memset(out, 0, room);
            memcpy(out, &g_defaultValue, room < sizeof(int) ? room : sizeof(int));
        }
        return g_defaultResult;
    }
    if (out != NULL && record->length > 0) {
        memset(out, 0, room);
        memcpy(out, record->bytes, record->length < room ? record->length : room);
    }
    return record->result;
}

static int SessionResult(char kind, const char* name)
{
    const Record* record = Find(kind, name, 0);
    return record != NULL ? record->result : 0;
}

FUZZ_EXPORT void* QVZADC_OpenDevice(const char* resourceLibrary, const char* deviceLibrary,
                                    intptr_t reserved)
{
    (void)resourceLibrary;
    (void)deviceLibrary;
    (void)reserved;
    if (SessionResult('O', NULL) != 0)
        return NULL;
    ++g_open;
    return &g_device;
}

FUZZ_EXPORT int QVZADC_CloseDevice(void* device)
{
    ++g_calls;
    if (device == &g_device)
        --g_open;
    return 0;
}

FUZZ_EXPORT int QVZADC_SelectDevice(void* device, void* window, const char* port,
                                    const char* driver, const char* objectId)
{
    (void)device;
    (void)window;
    (void)port;
    (void)driver;
    (void)objectId;
    return SessionResult('E', NULL);
}

FUZZ_EXPORT int QVZADC_SetAttribute(void* device, const char* name, const void* value)
{
    (void)device;
    (void)value;
    return SessionResult('A', name);
}

FUZZ_EXPORT int QVZADC_GetValueBoolean(void* device, const char* name, uint16_t index,
                                       uint16_t* flag)
{
    (void)device;
    return Answer('B', name, index, flag, sizeof(*flag));
}

FUZZ_EXPORT int QVZADC_GetValueInteger(void* device, const char* name, uint16_t index,
                                       int32_t* value)
{
    (void)device;
    return Answer('I', name, index, value, sizeof(*value));
}

/* The text is written as scripted: a NUL follows only when the bytes leave room for one. */
FUZZ_EXPORT int QVZADC_GetValueString(void* device, const char* name, uint16_t index, char* text)
{
    (void)device;
    if (index > g_highestIndex)
        g_highestIndex = index;
    const Record* record = Find('S', name, index);
    if (record == NULL)
        return g_defaultResult;
    if (text != NULL && record->length > 0) {
        const size_t n = record->length < kTextBytes ? record->length : kTextBytes;
        memcpy(text, record->bytes, n);
        if (n < kTextBytes)
            text[n] = 0;
    }
    return record->result;
}

FUZZ_EXPORT int QVZADC_GetNumberOfInputTrayInfo(void* device, int32_t* count)
{
    (void)device;
    return Answer('n', NULL, 0, count, sizeof(*count));
}

/* The record's bytes over the caller's; the rest of the record is left as it was. */
static int Tray(char kind, uint16_t tray, unsigned char* record)
{
    ++g_trayReads;
    if (tray > g_highestIndex)
        g_highestIndex = tray;
    const Record* scripted = Find(kind, NULL, tray);
    if (scripted == NULL)
        return g_defaultResult;
    if (record != NULL)
        memcpy(record, scripted->bytes,
               scripted->length < kTrayBytes ? scripted->length : kTrayBytes);
    return scripted->result;
}

FUZZ_EXPORT int QVZADC_GetInputTrayInfo(void* device, uint16_t tray, unsigned char* record)
{
    (void)device;
    return Tray('t', tray, record);
}

FUZZ_EXPORT int QVZADC_GetNumberOfInputTrayInfoEx(void* device, int32_t* count)
{
    (void)device;
    return Answer('N', NULL, 0, count, sizeof(*count));
}

FUZZ_EXPORT int QVZADC_GetInputTrayInfoEx(void* device, uint16_t tray, unsigned char* record)
{
    (void)device;
    return Tray('T', tray, record);
}

FUZZ_EXPORT int QVZADC_GetCharSet(void* device, uint32_t selector, int32_t* charSet)
{
    (void)device;
    return Answer('C', NULL, (int)(selector & 0xFF), charSet, sizeof(*charSet));
}
