/* Stand-in of the printer extension library (".fpl"): the driver only looks its entry point up
   and reads its strings, which it carries as the layer's resource image (QvExtension.rcs).
   QV_EXTENSION_NO_ENTRY leaves the entry point out. */
#define QV_OUTSIDE_LIBRARY
#include "OutsideRecorder.h"

#ifndef QV_EXTENSION_NO_ENTRY
QV_EXPORT intptr_t OupmFunction(intptr_t a, intptr_t b, intptr_t c, intptr_t d)
{
    const intptr_t args[] = {a, b, c, d};
    return QvOutsideCall("OupmFunction", args, 4, 0, 0, 0, 0, 0).value;
}
#endif

#ifdef QV_EXTENSION_RESOURCES
__asm__(".pushsection .rodata\n"
        ".balign 16\n"
        ".globl QvResourceImage\n"
        ".type QvResourceImage, @object\n"
        "QvResourceImage:\n"
        ".incbin \"" QV_EXTENSION_RESOURCES "\"\n"
        ".globl QvResourceImageEnd\n"
        ".type QvResourceImageEnd, @object\n"
        "QvResourceImageEnd:\n"
        ".popsection\n");
#endif
