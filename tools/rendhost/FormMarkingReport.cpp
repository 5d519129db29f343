// Form creation, a job over the form and its marked outputs.
#include "tools/rendhost/FormMarkingReport.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "core/ddm/CDeviceModelMgrDdm.h"
#include "core/util/TextConvert.h"
#include "render/base/RmFileIo.h"
#include "render/base/RmPdev.h"
#include "render/job/RmFormOverlays.h"
#include "core/marking/MarkingBridge.h"
#include "render/job/RmMarkingHandOff.h"
#include "render/job/RmMarkingSetup.h"
#include "render/job/RmSpool.h"
#include "render/job/RmSpoolReplay.h"
#include "render/job/RmSpoolSheets.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlStateCache.h"
#include "tests/render/MarkingLibrary.h"
#include "tools/rendhost/ReportFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlFramePage.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"

namespace QvRendhost {

namespace {

namespace fs = std::filesystem;
using namespace Qvpf;

// The form's resolution is twice the job's, so one place on the sheet has different coordinates in
// the two: the form's bar starts at y 300, one inch down, which is y 150 in the job.
constexpr uint16_t kFormDpi = 300;
constexpr uint16_t kJobDpi = 150;
constexpr char16_t kFormFile[] = u"C:\\Forms\\rendhost.frm";
constexpr char16_t kScratchFile[] = u"C:\\Jobs\\rendhost-form-scratch.pxl";
constexpr char16_t kOverlayJob[] = u"C:\\Jobs\\rendhost-form-job.pxl";
constexpr char16_t kMarkedOwnJob[] = u"C:\\Jobs\\rendhost-marked-1.prn";

// The settings a form job reads: its resolution, whether it makes the form, the form folder and
// the form's name.
class CFormSettings final : public CDeviceModelMgrDdm
{
public:
    // Items 20 and 21 both carry the resolution, and 336 is 1 for the job that makes the form and
    // 0 for the job printed over it. An item left out of this list is answered with E_FAIL until
    // SetDdmItemInt adds it.
    CFormSettings(uint16_t dpi, bool creation)
        : m_ints{{20, dpi}, {21, dpi}, {336, creation ? 1 : 0}, {339, 0}, {1358, 0}}
    {
    }
    HRESULT GetDdmItemInt(DEVMODEW*, DWORD, DdmItemId item, int32_t* value) override
    {
        // A missing item leaves *value unwritten, so the caller must look at the result before
        // using it.
        const auto it = m_ints.find(item);
        if (it == m_ints.end())
            return E_FAIL;
        *value = it->second;
        return S_OK;
    }
    HRESULT SetDdmItemInt(DEVMODEW*, DWORD, DdmItemId item, int32_t value) override
    {
        // operator[] adds an item that was not there, so a later GetDdmItemInt finds it.
        m_ints[item] = value;
        return S_OK;
    }
    HRESULT GetDdmItemStringPtr(DEVMODEW*, DWORD, DdmItemId item, const WCHAR** text) override
    {
        // The pointer handed out belongs to m_texts, which no method changes, so it holds for as
        // long as the settings object lives.
        const auto it = m_texts.find(item);
        if (it == m_texts.end())
            return E_FAIL;
        *text = it->second.c_str();
        return S_OK;
    }

private:
    std::map<DdmItemId, int32_t> m_ints;
    std::map<DdmItemId, std::u16string> m_texts{
        {1829, u"C:\\Forms"}, {340, u"rendhost"}, {338, u"rendhost"}};
};

// The sample's string DLL, whose texts name the form files' extension.
HMODULE SampleStrings()
{
    // Loaded on the first call and kept for the life of the process. A failed load is kept too, as
    // a null handle, and is not tried again.
    static const HMODULE strings = LoadLibraryExW(
        (QvEmu::DriverFolder() + u"\\QVVC7Str.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return strings;
}

// A render record over the settings with its sink writing into `file`.
bool Prepare(RmPdev& p, CFormSettings& settings, uint16_t dpi, LPCWSTR file)
{
    // No device is enabled for these jobs, so the markers, the back pointer and the job options
    // that the writers look at are filled in by hand.
    p.magic = p.closingMagic = kRmPdevMagic;
    p.pageState.pdev = &p;
    // The record keeps a bare pointer to the settings. Callers declare the settings before the
    // record, so the record is destroyed first.
    p.deviceModel = &settings;
    // CacheRmSettings is given nothing but the record, so deviceModel has to be set before this
    // call.
    CacheRmSettings(&p, false);
    (void)ResetXlStateCache(&p);
    p.layout = QvTest::FrameLayout(dpi, 1);
    p.pageFlags = kPageDocumentStarted | kPageJobOpen;
    p.physicalPageNumber = 1;
    p.jobOptions.pagesPerSheet = 1;
    p.jobOptions.colorMode = 1;
    p.outputSink.reset(CreateXlOutputSink(SampleStrings()));
    // The null test comes first because OpenSinkFile needs a sink. Callers give up on false, with
    // the record's own destructor releasing what was made.
    return p.outputSink != nullptr && OpenSinkFile(p.outputSink.get(), file) == 0;
}

bool Bar(RmPdev* p, int left, int top, int right, int bottom)
{
    // Colour space, pen and brush are graphics state and must be in the stream before the
    // rectangle they apply to. The null pen leaves the bar without an outline, and the chain stops
    // at the first writer that does not answer 0.
    return WriteXlSetColorSpace(p, kXlRgb) == 0 && WriteXlNullPen(p) == 0 &&
           WriteXlBrushRgb(p, 0, 0, 0) == 0 && WriteXlRectangle(p, left, top, right, bottom) == 0;
}

// The form: one page at 300 dpi with a bar across its top, kept in the spool and saved whole.
bool MakeForm()
{
    (void)CreateDirectoryW(u"C:\\Forms", nullptr);
    (void)DeleteFileW(kFormFile);
    // Made with creation on, so item 336 reads 1 while Prepare caches the settings.
    CFormSettings settings(kFormDpi, true);
    RmPdev p;
    // The scratch file gives the record a sink and is closed at once, because the page below is
    // recorded in the spool. The file is deleted at the end.
    if (!Prepare(p, settings, kFormDpi, kScratchFile) || CloseSinkFile(p.outputSink.get()) != 0)
        return false;
    p.jobOptions.formCreation = 1;
    const float size[2] = {};
    // The spool has to be running before a page is begun in it, and the sheet geometry is stored
    // before the page's operators. The && chain skips the remaining steps after a failure.
    bool ok = StartIntermediateSpool(&p, 0, 80) == 0 &&
              BeginSpooledPage(&p, 0, 0, kSpoolKindCopies, 0, 0, 0) == 0 &&
              StoreSpoolSheetGeometry(&p, p.layout, 0, 0) == 0;
    // The physical page counts as open just while its operators are written. The flag is dropped
    // again before the spooled job is emitted, on failure as well.
    p.pageFlags |= kPagePhysicalOpen;
    // With the page scale at 1 the bar is given in 300 dpi units: x 300 to 2100 and y 300 to 600
    // is a bar six inches wide and one inch high, one inch from the left and top edges.
    ok = ok && BeginXlPage(&p, 1, -1, 2, size) == 0 && WriteXlSetPageScale(&p, 1.0f, 1.0f) == 0 &&
         Bar(&p, 300, 300, 2100, 600) && EndSpooledPage(&p) == 0;
    p.pageFlags &= ~kPagePhysicalOpen;
    // Emitting the spooled job is the step that yields the form file, so it comes after
    // EndSpooledPage and is skipped when an earlier step failed.
    ok = ok && EmitSpooledJob(&p) == 0;
    (void)DeleteFileW(kScratchFile);
    return ok;
}

// Two pages at 150 dpi over the form, each with a bar of its own lower down.
bool PrintOverForm()
{
    CFormSettings settings(kJobDpi, false);
    RmPdev p;
    if (!Prepare(p, settings, kJobDpi, kOverlayJob))
        return false;
    // Set after Prepare and before the first page, so that both pages are begun with the overlay
    // on.
    p.jobOptions.formOverlay = 1;
    static constexpr char kStream[] = ") HP-PCL XL;2;1;rendhost\r\n";
    // WriteSinkBlock answers the number of bytes written, unlike the other writers, which answer 0
    // for success; hence the comparison with the length. The length is sizeof less one, to keep
    // the string's closing zero out of the stream. In PCL XL, attributes come before the operator
    // that takes them, so the order of these calls is the format itself.
    bool ok = WriteSinkBlock(p.outputSink.get(), sizeof(kStream) - 1, kStream) ==
                  int64_t{sizeof(kStream) - 1} &&
              WriteXlUByteAttr(&p, 0, 134) == 0 && WriteXlUInt16Xy(&p, kJobDpi, kJobDpi) == 0 &&
              WriteXlAttrId(&p, 137) == 0 && WriteXlUByteAttr(&p, 0, 143) == 0 &&
              WriteXlByte(&p, 0x41) == 0 && WriteXlUByteAttr(&p, 0, 136) == 0 &&
              WriteXlUByteAttr(&p, 1, 130) == 0 && WriteXlByte(&p, 0x48) == 0;
    const float size[2] = {};
    for (uint16_t page = 1; ok && page <= 2; ++page) {
        p.physicalPageNumber = page;
        // A new PCL XL page starts with fresh graphics state. The cache is therefore reset right
        // after the page begins, or Bar's colour space, pen and brush could be taken as already
        // set and left out.
        ok = BeginXlPage(&p, 1, 1, 2, size) == 0;
        (void)ResetXlStateCache(&p);
        // Page 1 gets its bar at y 700 to 750 and page 2 at y 800 to 850, in 150 dpi units. The
        // form's bar ends two inches down, at y 300 here, so the bars do not overlap and the two
        // pages can be told apart.
        ok = ok && Bar(&p, 150, 600 + 100 * page, 450, 650 + 100 * page) &&
             WriteXlByte(&p, 0x44) == 0;
    }
    // These bytes end the stream opened before the loop, and are written just when both pages went
    // through.
    ok = ok && WriteXlByte(&p, 0x49) == 0 && WriteXlByte(&p, 0x42) == 0;
    // The close stands before `ok` so that the file is closed after a failed write too.
    return CloseSinkFile(p.outputSink.get()) == 0 && ok;
}

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search goes on one byte after the last hit, so overlapping matches count: "aa" is found
    // twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

void Save(const fs::path& out, const char* name, const char* label, const std::string& bytes)
{
    const fs::path saved = KeepJob({out, name, label}, bytes);
    std::printf("  %s: %s, %zu bytes\n", label, saved.string().c_str(), bytes.size());
}

// The job marked with two outputs by the recording library, which makes each output as a copy
// of the job; output 1 into the driver's job, output 2 into a RAW job of the printer.
bool MarkJob(const fs::path& out)
{
    // Declared first and so destroyed last, after the record and the printer calls that may still
    // lead into it.
    QvTest::CMarkingLibrary library(u"QvMarkingRecorder.dll");
    if (!library.Loaded()) {
        std::printf("  the recording marking library is not beside rendhost\n");
        return false;
    }
    // Stands in for the entry that makes one output: argument 1 is read as the job's path and
    // argument 2 as the output's, both ANSI. FALSE lets CopyFileW overwrite a file that is already
    // there, and the entry answers 1 for success and 0 for failure.
    library.actions["QVTMB_AddGM"] = [](const intptr_t* args) -> intptr_t {
        const std::u16string job = AnsiToWide(reinterpret_cast<const char*>(args[1]));
        const std::u16string output = AnsiToWide(reinterpret_cast<const char*>(args[2]));
        return CopyFileW(job.c_str(), output.c_str(), FALSE) ? 1 : 0;
    };
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return false;
    // DOC_INFO_1W takes writable pointers, so the texts are held in strings that must stay alive
    // until StartDocPrinterW returns.
    std::u16string document = u"Marked report", output(kMarkedOwnJob), raw = u"RAW";
    DOC_INFO_1W info{document.data(), output.data(), raw.data()};
    const DWORD own = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    RmPdev p;
    p.magic = p.closingMagic = kRmPdevMagic;
    p.outputSink.reset(CreateXlOutputSink(nullptr));
    // A zero job number means that StartDocPrinterW failed. In that case the sink is not switched
    // to the printer and the marking below is skipped.
    bool ok = own != 0 && p.outputSink != nullptr &&
              SetSinkMode(p.outputSink.get(), kSinkPrinter) == 0;
    if (ok) {
        // The sink and the RAW output share this one handle, so it must stay open until the sink
        // is closed.
        p.outputSink->printer = printer;
        p.pageFlags = kPageDocumentStarted | kPageJobOpen;
        p.jobOptions.rawJobPrinter = printer;
        document.copy(p.jobOptions.rawJobDocument, document.size());
        // Drops the writes recorded so far, so that the totals per job further down cover this
        // marking run alone.
        QvEmu::ClearPrinterWrites();
        GmbHandleHolder holder{GmbCreateHandle("QV Vantor Color 7", "QV Vantor C7", "PCLXL", 1), 2};
        ok = holder.library != nullptr && SendGuardmarkOutputs(&holder, 2, kOverlayJob, &p) == 0;
        (void)GmbReleaseHandle(holder.library);
    }
    // The clean-up runs in reverse order: the sink that writes through the handle, then the
    // document, then the handle itself. It is reached after a failed marking too.
    if (p.outputSink != nullptr && p.outputSink->mode != kSinkClosed)
        (void)CloseOutputSink(p.outputSink.get());
    if (own != 0)
        (void)EndDocPrinter(printer);
    (void)ClosePrinter(printer);
    ForgetMarkingLibrary();

    std::printf("  the marking library's calls:\n");
    for (const QvTest::CMarkingCall& call : library.calls) {
        std::string line = "    " + call.entry + "(";
        for (size_t i = 0; i < call.args.size(); ++i) {
            // Texts are looked up by argument index. An argument with a text is printed in quotes,
            // any other as its number.
            const auto text = call.texts.find(static_cast<int>(i));
            line += (i > 0 ? ", " : "") +
                    (text != call.texts.end() ? "\"" + text->second + "\""
                                              : std::to_string(call.args[i]));
        }
        std::printf("%s)\n", line.c_str());
    }
    // One job may arrive in several writes, so bytes are summed by job number: writes of 100 and
    // 50 to the same job show as 150.
    std::map<DWORD, uint64_t> jobs;
    for (const QvEmu::CPrinterWrite& w : QvEmu::PrinterWrites())
        jobs[w.jobId] += w.written;
    for (const auto& [id, bytes] : jobs)
        std::printf("  printer job %lu%s: %llu bytes\n", static_cast<unsigned long>(id),
                    id == own ? " (the driver's own)" : " (RAW)",
                    static_cast<unsigned long long>(bytes));
    // Both outputs are saved even if the marking failed, which leaves them to be looked at; `ok`
    // still carries the failure to the caller.
    Save(out, "marked-1-job.prn", "output 1, the driver's job", ReadWholeFile(kMarkedOwnJob));
    Save(out, "marked-2-job.prn", "output 2, the RAW job", ReadWholeFile(QvSample::kJobFile));
    return ok;
}

} // namespace

// The steps depend on each other through files: PrintOverForm needs the form file from MakeForm,
// and MarkJob needs the overlay job. The first failure therefore ends the report.
bool ShowFormAndMarkingJobs(const fs::path& out)
{
    std::printf("\nA form-creation job saved as a form, a job over it and the job marked:\n");
    if (!MakeForm()) {
        std::printf("  the form cannot be made\n");
        return false;
    }
    const std::string form = ReadWholeFile(kFormFile);
    std::printf("  form file C:\\Forms\\rendhost.frm: %zu bytes;", form.size());
    for (const char* comment : {"FormResoX=", "FormResoY=", "ColorMode="}) {
        const size_t at = form.find(comment);
        // Cuts out the key and the digits after it, so "FormResoX=300;" prints as "FormResoX=300".
        // If the digits run to the end of the file, the search gives npos and substr stops at the
        // end by itself.
        std::printf(" %s", at == std::string::npos ? "(none)" : form.substr(at, form.find_first_not_of("0123456789", at + std::string(comment).size()) - at).c_str());
    }
    std::printf("\n");
    if (!PrintOverForm()) {
        std::printf("  the job over the form cannot be written\n");
        return false;
    }
    const std::string job = ReadWholeFile(kOverlayJob);
    // The two patterns differ in their last byte alone, which tells defining the form from running
    // it. The length 8 is passed to count the three raw bytes along with the five letters.
    std::printf("  two pages at %u dpi over it: the form defined %zu time(s), run %zu time(s)\n",
                kJobDpi, CountOf(job, std::string("MACRO\xF8\x8B\x5B", 8)),
                CountOf(job, std::string("MACRO\xF8\x8B\x5E", 8)));
    Save(out, "form-job.prn", "the job over the form", job);
    return MarkJob(out);
}

} // namespace QvRendhost
