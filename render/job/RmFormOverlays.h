// Form overlays and form-creation mode: the form file (a PCL XL stream this driver wrote, without
// session or page operators) read token by token, measured or copied with its page placement
// rescaled to the job's resolution; the "MACRO" user stream that carries it; the form's path; and
// the form file a form-creation job is saved as.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

// Path limits: the folder of setting 1829, the folder and name joined, and the resolved path.
inline constexpr size_t kFormFolderMaxChars = 127;
inline constexpr size_t kFormJoinedMaxChars = 138;
inline constexpr size_t kFormPathMaxChars = 260;
// The string resource with the form files' extension (at most 3 characters).
inline constexpr UINT kFormExtensionStringId = 26103;
// The user stream that carries the form.
inline constexpr char kFormStreamName[] = "MACRO";

// The resolutions of one read: the form's (from its "FormResoX=" and "FormResoY=" comments, 0
// until read), its colour mode ("ColorMode=": 0, 1 monochrome, 2 colour) and the job's.
struct FormScale
{
    uint16_t sourceX = 0;
    uint16_t sourceY = 0;
    uint16_t colourMode = 0;
    uint16_t targetX = 0;
    uint16_t targetY = 0;
};

// Reads up to `count` bytes: the count read (0 at the end), or -1.
using FormByteSource = std::function<int64_t(uint8_t* buffer, uint32_t count)>;
// Takes bytes of the copy: false stops it.
using FormByteSink = std::function<bool(const uint8_t* bytes, uint32_t count)>;

// Walks a form stream to its end: every token checked, PageOrigin and PageScale values rescaled,
// the form's own comments read into `scale`. Each token goes to `sink` when one is given, so a
// measure and a copy of the same bytes count alike. True when the whole stream is well formed;
// `bytes` gets the count read (the count written when copying).
[[nodiscard]] bool ScanFormStream(const FormByteSource& source, const FormByteSink* sink,
                                  FormScale& scale, uint64_t& bytes);

// The form file measured (no pdev) or copied to the pdev's sink, rescaled to targetX x targetY:
// 1 when the whole file was read, 0 otherwise (a file that does not open: size 0). The size is
// what the copy writes; a form of 4 GB or more is refused.
int CopyFormFile(RmPdev* pdev, LPCWSTR path, uint32_t* sizeOut, uint16_t* colourModeOut,
                 uint16_t targetX, uint16_t targetY);

// The form's file: a name that holds "\\" or a drive ("C:\...") as it is, any other inside the
// description's form folder; the resource extension appended. None without a folder for a bare
// name, without an extension, or past kFormPathMaxChars.
[[nodiscard]] std::optional<std::u16string> ResolveFormFilePath(std::u16string_view name,
                                                                RmPdev* pdev);
// The overlay form's file (folder setting 1829, "\", name setting 340, resolved) in its short
// form (a missing file keeps its path and reads as no form); none when a part is missing or too
// long (never cut), or for a pipe.
[[nodiscard]] std::optional<std::u16string> GetFormFileShortPath(RmPdev* pdev);

// BeginStream, ReadStream, the data length and the form copied, EndStream: 0, or -1 when a write
// failed or the file no longer reads as `size` bytes (the page start then fails; the stream is
// still ended, with the data held to or padded to `size`).
int DefineFormStream(RmPdev* pdev, const std::u16string& path, uint32_t size);
// PushGS, ExecStream "MACRO", PopGS.
int ExecuteFormStream(RmPdev* pdev);

// The overlay's part of a page begin, before the page start: with a form in use, its size and
// colour mode (0 when it cannot be read), and its stream defined when `define` is set. 0, or -1
// when the form's path cannot be had or its definition fails.
int PrepareFormOverlay(RmPdev* pdev, bool define, uint32_t* size, uint16_t* colourMode);

// "FormResoX=", "FormResoY=" (the layout's resolution) and "ColorMode=" (1 or 2 from the low four
// bits of the class, else 0) as comments: 1, or -1 when a write failed.
int WriteFormResolutionComments(RmPdev* pdev, uint32_t colourClass);

// Form creation: the new form file (folder setting 1829, name setting 338) opened as the sink's
// file. 0; -1 when the path cannot be built, is too long or its folder cannot be made; 0 without
// a file when the user let the folder go.
int OpenFormFileOutput(RmPdev* pdev);
// The spooled form-creation job at EndDoc: the form file written with the first spooled page.
int EmitSpooledJob(RmPdev* pdev);

} // namespace Qvpf
