// Pens and brushes as PCL XL sources: the ROP of a mix, solid grey or RGB colours, null sources,
// the six hatches, one-bit and bitmap raster patterns, and the fixed meshes of see-through stamps
// and constant-alpha blends. Every colour passes through the job's colour engine.
#pragma once

#include <cstdint>

#include "render/base/RmRealizedBrush.h"

#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

// SetupBrush roles; the stamp roles are the second, see-through pass of a stamp.
inline constexpr int kBrushRolePen = 1;
inline constexpr int kBrushRoleBrush = 2;
inline constexpr int kBrushRoleStampBrush = 254;
inline constexpr int kBrushRoleStampPen = 255;

// Source targets of the writers below.
inline constexpr int kBrushTargetPen = 1;
inline constexpr int kBrushTargetBrush = 2;
inline constexpr int kBrushTargetBoth = 3;

// Background opacity of one-bit patterns.
inline constexpr int kPatternOpaque = 1;
inline constexpr int kPatternTransparent = 2;

// The engine's solid colour of a brush that has a realization instead.
inline constexpr ULONG kBrushNotSolid = 0xFFFFFFFF;

// A colour as the conversion takes it: blue, green, red.
struct BrushColor
{
    uint8_t blue = 0, green = 0, red = 0;
    friend bool operator==(const BrushColor&, const BrushColor&) = default;
};
static_assert(sizeof(BrushColor) == 3);
inline constexpr BrushColor kBrushBlack{0, 0, 0};
inline constexpr BrushColor kBrushWhite{255, 255, 255};
// The low three bytes of an engine colour (0x00RRGGBB on the render device's BGR palette).
[[nodiscard]] constexpr BrushColor BrushColorOf(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16)};
}

// Sets the ROP and the pen (role 1 or 255) or brush (2 or 254) source of `brush`; without a
// brush only the ROP and opaque modes. `rop` holds the foreground ROP3 in its low byte and the
// background ROP3 in the next (null: the ROP is left as it is). 1 on success; 0 for another role,
// a realization that cannot be fetched or read, or a colour conversion, allocation or write that
// failed.
[[nodiscard]] int SetupBrush(RmPdev* pdev, int role, const POINTL* origin, BRUSHOBJ* brush,
                             const uint32_t* rop);

// The colour converted, as grey or RGB sources of the target: 0, or -1 when the conversion or a
// write failed.
int SetSolidColor(RmPdev* pdev, BrushColor color, int target);

// A one-bit pattern of width x height pixels whose rows are padded to 4 bytes: 0 bits in `zero`,
// 1 bits in `one` (transparent: 1 bits let the page show). Uniform patterns go as solid colours
// or a null source. 0, or -1 for a size past 16 bits, a failed conversion or write.
int WriteMonoPatternBrush(RmPdev* pdev, int target, int opacity, BrushColor zero, BrushColor one,
                          const POINTL* origin, int32_t width, int32_t height, const uint8_t* rows,
                          bool hatch);

// A realized 1-, 4-, 8- or 24-bit pattern as an indexed or direct raster pattern (or a solid
// colour when it has one colour). 0, or -1 for a size past 16 bits, an indexed pattern without
// a colour table, another format, or a failed allocation, conversion or write.
int WriteBitmapPatternBrush(RmPdev* pdev, int target, const POINTL* origin,
                            const RmRealizedBrush& record);

// The quarter-density mesh of a see-through stamp: the first pass darkens the mesh points, the
// second ORs the brush's solid colour into them. 0, or -1.
int SetStampMeshBrush(RmPdev* pdev, int target, const BRUSHOBJ* brush, bool secondPass);

// The dither mesh of a constant alpha (clamped to 0 to 255) as the brush with ROP 0xA0; the
// pattern resolution (setting 348) is set as the mesh needs and left for the caller to restore.
// 0, or -1.
int SetAlphaMeshBrush(RmPdev* pdev, int alpha);

// The page colour check over width x height pixels of 3 bytes (blue, green, red), then the colour
// engine's conversion of kind 0 (solid colours) or 1 (patterns): 1 with as many pixels of 3 bytes
// (blue, green, red) in `out`, 2 with one grey byte each, 0 on failure (no engine too).
[[nodiscard]] int ConvertColorsForOutput(RmPdev* pdev, const uint8_t* pixels, uint32_t width,
                                         uint32_t height, int kind, uint8_t* out);

} // namespace Qvpf
