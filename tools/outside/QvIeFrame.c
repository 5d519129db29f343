/* Stand-in of the browser frame library ("ieframe.dll"), for the protected-mode test: its
   IEIsProtectedModeProcess answers S_OK with the scripted flag (a number; 0 by default).
   QV_IEFRAME_NO_EXPORT leaves the entry point out. */
#define QV_OUTSIDE_LIBRARY
#include "OutsideRecorder.h"

#include <stdlib.h>

#ifndef QV_IEFRAME_NO_EXPORT
QV_EXPORT int32_t IEIsProtectedModeProcess(int32_t* protectedMode)
{
    const intptr_t args[] = {QV_ARG(protectedMode)};
    QvAnswer answer = QvOutsideCall("IEIsProtectedModeProcess", args, 1, 0, 0, 0, 0, 0);
    if (protectedMode != 0)
        *protectedMode = answer.text != 0 ? atoi(answer.text) : 0;
    return (int32_t)answer.value;
}
#endif
