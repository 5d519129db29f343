/* Stand-in of the image and colour library's engine ("QVOsk.dll"): the file the interface library
   is given the path of. It is only looked at by name; its one entry point answers its version. */
#define QV_OUTSIDE_LIBRARY
#include "OutsideRecorder.h"

QV_EXPORT int OSK_EngineVersion(void)
{
    return (int)QvOutsideCall("OSK_EngineVersion", 0, 0, 0, 0, 0, 0, 0x0100).value;
}
