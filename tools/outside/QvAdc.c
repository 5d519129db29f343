/* Stand-in of the device-configuration library: the twelve QVZADC_ entry points, recorded and
   answered from the script (result 0 by default). Output texts: a number for the flag, number,
   count and character-set outputs; the text itself for strings; "width length type colour
   [code]" for a tray record. Without a script row an entry answers from the scripted device
   (QvAdcDevice): values by name and index, trays and counts by their entry's name. A name the
   device lacks answers 2 once it has any value, else 0 with nothing written. QV_ADC_NO_EX leaves
   out the two Ex tray entry points. */
#define QV_OUTSIDE_LIBRARY
#include "OutsideRecorder.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int g_device; /* its address is the one device handle */

#define QV_ADC_DEVICE_VALUES 512
#define QV_ADC_UNSCRIPTED INTPTR_MIN
#define QV_ADC_NO_VALUE 2

typedef struct
{
    char name[48];
    int index;
    int result;
    int hasText;
    char text[QV_OUTSIDE_TEXT];
} QvAdcValue;

static QvAdcValue g_values[QV_ADC_DEVICE_VALUES];
static int g_valueCount;

/* Clears the scripted device. */
QV_EXPORT void QvAdcDeviceReset(void)
{
    g_valueCount = 0;
}

/* Sets (or replaces) the device's answer for a name and index. 0 when the device is full. */
QV_EXPORT int QvAdcDevice(const char* name, int index, int result, const char* text)
{
    if (name == 0)
        return 0;
    QvAdcValue* row = 0;
    for (int i = 0; i < g_valueCount && row == 0; ++i) {
        if (g_values[i].index == index && strcmp(g_values[i].name, name) == 0)
            row = &g_values[i];
    }
    if (row == 0) {
        if (g_valueCount >= QV_ADC_DEVICE_VALUES)
            return 0;
        row = &g_values[g_valueCount++];
    }
    QvOutsideCopy(row->name, sizeof(row->name), name);
    row->index = index;
    row->result = result;
    row->hasText = text != 0;
    QvOutsideCopy(row->text, sizeof(row->text), text);
    return 1;
}

/* The script's answer, else the device's. */
static QvAnswer Answer(QvAnswer scripted, const char* name, int index)
{
    if (scripted.value != QV_ADC_UNSCRIPTED)
        return scripted;
    QvAnswer answer = {g_valueCount > 0 ? QV_ADC_NO_VALUE : 0, 0};
    for (int i = 0; name != 0 && i < g_valueCount; ++i) {
        if (g_values[i].index == index && strcmp(g_values[i].name, name) == 0) {
            answer.value = g_values[i].result;
            answer.text = g_values[i].hasText ? g_values[i].text : 0;
            break;
        }
    }
    return answer;
}

static QvAnswer Ask(const char* entry, const intptr_t* args, int count, const char* name, int index)
{
    return Answer(QvOutsideCall(entry, args, count, name, 0, 0, 0, QV_ADC_UNSCRIPTED),
                  name != 0 ? name : entry, index);
}

static int Number(const char* text)
{
    return text != 0 ? atoi(text) : 0;
}

/* The fields of the 576-byte tray record the driver reads. */
static void FillTray(unsigned char* record, const char* text, int withCode)
{
    if (record == 0 || text == 0)
        return;
    int width = 0, length = 0, code = 0;
    char type[64] = "", colour[64] = "";
    if (sscanf(text, "%d %d %63s %63s %d", &width, &length, type, colour, &code) < 2)
        return;
    memcpy(record + 8, &width, 4);
    memcpy(record + 12, &length, 4);
    QvOutsideCopy((char*)record + 424, 64, type);
    QvOutsideCopy((char*)record + 488, 64, colour);
    if (withCode)
        memcpy(record + 552, &code, 4);
}

QV_EXPORT void* QVZADC_OpenDevice(const char* resourceLibrary, const char* deviceLibrary,
                                  intptr_t reserved)
{
    const intptr_t args[] = {QV_ARG(resourceLibrary), QV_ARG(deviceLibrary), reserved};
    return (void*)QvOutsideCall("QVZADC_OpenDevice", args, 3, resourceLibrary, deviceLibrary, 0, 0,
                                QV_ARG(&g_device))
        .value;
}

QV_EXPORT int QVZADC_CloseDevice(void* device)
{
    const intptr_t args[] = {QV_ARG(device)};
    return (int)QvOutsideCall("QVZADC_CloseDevice", args, 1, 0, 0, 0, 0, 0).value;
}

QV_EXPORT int QVZADC_SelectDevice(void* device, void* window, const char* port, const char* driver,
                                  const char* objectId)
{
    const intptr_t args[] = {QV_ARG(device), QV_ARG(window), QV_ARG(port), QV_ARG(driver),
                             QV_ARG(objectId)};
    char texts[QV_OUTSIDE_TEXT];
    snprintf(texts, sizeof(texts), "%s|%s", port != 0 ? port : "", driver != 0 ? driver : "");
    return (int)QvOutsideCall("QVZADC_SelectDevice", args, 5, texts, objectId, 0, 0, 0).value;
}

QV_EXPORT int QVZADC_SetAttribute(void* device, const char* name, const void* value)
{
    const intptr_t args[] = {QV_ARG(device), QV_ARG(name), QV_ARG(value)};
    return (int)QvOutsideCall("QVZADC_SetAttribute", args, 3, name, 0, 0, 0, 0).value;
}

QV_EXPORT int QVZADC_GetValueBoolean(void* device, const char* name, uint16_t index, uint16_t* flag)
{
    const intptr_t args[] = {QV_ARG(device), QV_ARG(name), index, QV_ARG(flag)};
    QvAnswer answer = Ask("QVZADC_GetValueBoolean", args, 4, name, index);
    if (flag != 0 && answer.text != 0)
        *flag = (uint16_t)Number(answer.text);
    return (int)answer.value;
}

QV_EXPORT int QVZADC_GetValueInteger(void* device, const char* name, uint16_t index, int32_t* value)
{
    const intptr_t args[] = {QV_ARG(device), QV_ARG(name), index, QV_ARG(value)};
    QvAnswer answer = Ask("QVZADC_GetValueInteger", args, 4, name, index);
    if (value != 0 && answer.text != 0)
        *value = Number(answer.text);
    return (int)answer.value;
}

/* The caller's buffer is 256 bytes; nothing longer is written. */
QV_EXPORT int QVZADC_GetValueString(void* device, const char* name, uint16_t index, char* text)
{
    const intptr_t args[] = {QV_ARG(device), QV_ARG(name), index, QV_ARG(text)};
    QvAnswer answer = Ask("QVZADC_GetValueString", args, 4, name, index);
    if (text != 0 && answer.text != 0)
        QvOutsideCopy(text, 256, answer.text);
    return (int)answer.value;
}

QV_EXPORT int QVZADC_GetNumberOfInputTrayInfo(void* device, int32_t* count)
{
    const intptr_t args[] = {QV_ARG(device), QV_ARG(count)};
    QvAnswer answer = Ask("QVZADC_GetNumberOfInputTrayInfo", args, 2, 0, 0);
    if (count != 0 && answer.text != 0)
        *count = Number(answer.text);
    return (int)answer.value;
}

QV_EXPORT int QVZADC_GetInputTrayInfo(void* device, uint16_t tray, unsigned char* record)
{
    const intptr_t args[] = {QV_ARG(device), tray, QV_ARG(record)};
    QvAnswer answer = Ask("QVZADC_GetInputTrayInfo", args, 3, 0, (int)tray);
    FillTray(record, answer.text, 0);
    return (int)answer.value;
}

#ifndef QV_ADC_NO_EX

QV_EXPORT int QVZADC_GetNumberOfInputTrayInfoEx(void* device, int32_t* count)
{
    const intptr_t args[] = {QV_ARG(device), QV_ARG(count)};
    QvAnswer answer = Ask("QVZADC_GetNumberOfInputTrayInfoEx", args, 2, 0, 0);
    if (count != 0 && answer.text != 0)
        *count = Number(answer.text);
    return (int)answer.value;
}

QV_EXPORT int QVZADC_GetInputTrayInfoEx(void* device, uint16_t tray, unsigned char* record)
{
    const intptr_t args[] = {QV_ARG(device), tray, QV_ARG(record)};
    QvAnswer answer = Ask("QVZADC_GetInputTrayInfoEx", args, 3, 0, (int)tray);
    FillTray(record, answer.text, 1);
    return (int)answer.value;
}

#endif

QV_EXPORT int QVZADC_GetCharSet(void* device, uint32_t selector, int32_t* charSet)
{
    const intptr_t args[] = {QV_ARG(device), selector, QV_ARG(charSet)};
    QvAnswer answer = Ask("QVZADC_GetCharSet", args, 3, 0, (int)selector);
    if (charSet != 0 && answer.text != 0)
        *charSet = Number(answer.text);
    return (int)answer.value;
}
