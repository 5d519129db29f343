// rendhost as a user runs it: the sample document printed, the reference pictures written and
// the plug-in's calls listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPicture.h"
#include "tests/support/TestProcess.h"

TEST(RendHostTest, PrintsTheSampleDocumentAndShowsItsPagesAndCalls)
{
    namespace fs = std::filesystem;
    // A machine of its own, as the run command keeps one.
    const fs::path folder = QvEmu::MachineRoot() / "rendhost";
    const fs::path pages = folder / "pages";
    const QvTest::CCommandRun run =
        QvTest::RunCommand("QVPF_MACHINE_ROOT='" + (folder / "machine").string() + "' '" +
                           QVPF_RENDHOST + "' --out '" + pages.string() + "'");
    const std::string& out = run.out;
    ASSERT_EQ(run.code, 0) << out << run.err;
    // The document prints through rendplug.dll; the probe printer is not needed.
    EXPECT_EQ(out.find("goes to the probe plug-in"), std::string::npos);
    // rendplug.dll under the core first: its load, its answers for both kinds of host, its model.
    for (const char* line :
         {"rendplug.dll under the Unidrv core\n", "  GetInfo(mode=1 size=4) -> S_OK 0x51565046\n",
          "  EnableDriver(version=0x30100) -> S_OK functions=21\n",
          "  DllCanUnloadNow() -> S_FALSE\n",
          "  plain host (rendhost): signature 'QVPF' (0x51565046), version 0x6D000000, hook flags "
          "0x24EB, 21 hooks:",
          "  listed host (POWERPNT.EXE): signature 'QVPF' (0x51565046), version 0x6D000000, hook "
          "flags 0x3A5EF, 25 hooks:",
          " DrvDitherColor(13) ", "  device context: made\n",
          "  OEM PDEV model: PaperSize=A4 OutputColor=Color render PDEV made\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // The sample's device data as the plug-in reads it, then the trace of one EnablePDEV.
    for (const char* line :
         {"Sample device data (as the rendering plug-in reads it)\n",
          "        9  A4               2  (2100,2970)-(2100,2970)  (42,42)-(42,42)\n",
          "        4  Bypass Tray    papers 1,5,8,9,11,256  classes 0,0,1,0,0,2  \"MPT\"\n",
          "        1  .cdd  QV Sans  \"Sans\"", "    IN <<DrvEnablePDEV\n",
          "    OUT>>DrvEnablePDEV RetValue = 0x", "    <OUTPUT DEVMODE>\n", "    [0x0013] = [A4]\n",
          "    dmDisplayFixedOutPut = OFF\n", "    [0x0742] = [********]\n",
          "    OUT>>DrvDisablePDEV -> Calling Time is "})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // The render device of one enable: its papers, GDIINFO, DEVINFO, substitution table and the
    // job-control block.
    for (const char* line :
         {"  current paper: form \"A4\", option A4, 2100 x 2970 (0.1 mm), printable "
          "(42,42)-(2058,2928), paper object 9\n",
          "  GDIINFO: 600 dpi, printable 4762 x 6817 pixels (202 x 289 mm), sheet 4961 x 7016 "
          "pixels, offset (99,99)",
          "  DEVINFO: graphics caps 0x211F, 2 device fonts, dither format 5, default font "
          "\"Helvetica\"\n",
          "    font 2: \"Courier\" charset 0, fixed pitch, weight 400, codes 32-126",
          "  font substitution table: QVSans-Regular -> Sans; QVSans-Bold -> Sans; "
          "QVMono-Regular -> Mono;\n",
          "    <ESC>%-12345X@PJL SET STRINGCODESET=CP1252<LF>\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // The PCL XL sheet through the output sink: frames, shapes, and the cache's skips.
    for (const char* line :
         {"PCL XL output: a 4-up frame sheet and shapes through the output sink\n",
          "  SetPenWidth PenWidth=2\n", "  Rectangle BoundingBox=[", "  BezierRelPath ",
          "Job file C:\\Jobs\\QVVantorC7-xl.prn: ", " 1 WritePrinter calls (",
          "28 of 56 state operators skipped as unchanged\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // The colour plans: a warmer grey at 5000 K, the display profile's grey, white kept.
    for (const char* line : {"  init flags 0x0480: colour table (matrix, white kept);",
                             "  RGB 128 128 128 -> RGB 139 128 111  (steps: colour table)\n",
                             "  RGB 128 128 128 -> RGB 129 129 129  (steps: profile)\n",
                             "  RGB 255 255 255 -> RGB 255 255 255  (steps: profile)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // The private escapes the sample supports: direct blits at 2.0 by their own row, page colour
    // modes from 2.1 only, the layout row with its two-sided flags.
    for (const char* line :
         {"  the printer: two-sided, colour and black and white\n",
          "    0x1102 PESC_DIRECT_BLT         escape 0x1072, from 2.0, flags 0x0, limits 0, 0\n",
          "    0x1103 PESC_SET_PAGE_COLORMODE not supported\n",
          "    0x1103 PESC_SET_PAGE_COLORMODE escape 0x1073, from 2.1, flags 0x1F, limits 0, 0\n",
          "    0x1104 PESC_LAYOUT             escape 0x1074, from 2.0, flags 0x31F, limits 139, "
          "0\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // The photograph in each image setting, and the blits by how each was sent.
    for (const char* line :
         {"  uncompressed  direct RGB, 1 block, none: 192000 bytes in, 192000 out (100.0%)\n",
          "  run-length    direct RGB, 1 block, delta row: 192000 bytes in, ",
          "  JPEG          JPEG data, 1 block, JPEG: 192000 bytes in, ",
          " rop4=0xCCCC xlate=0x1) -> image 8 x 8\n", " rop4=0xF0F0) -> fill (Rectangle)\n",
          " rop4=0xAAF0) -> pattern fill (Rectangle)\n",
          "  DrvEscape(escape=0x1072 in=771 out=0) -> 1, image 16 x 8 (direct-blit JPEG"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // The cross hatch: blue lines (entry 1) for the 0 bits, one to one at 600 dpi.
    for (const char* line :
         {"  SetColorSpace ColorSpace=2 PaletteDepth=2 PaletteData=[0 0 255 255 255 255]\n",
          "SourceWidth=16 SourceHeight=16 DestinationSize=[16 16] ",
          "    rows FE7F FE7F FE7F FE7F FE7F FE7F FE7F 0000\n",
          "  SetBrushSource PatternSelectID=0\n  SetPenSource NullPen=0\n"
          "  Rectangle BoundingBox=[600 600 1800 1200]\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // The blank document through rendplug.dll: its header, stream header, sheets and trailer.
    for (const char* line :
         {"A three-page blank A4 document, monochrome", "  @PJL ENTER LANGUAGE=PCLXL<LF>\n",
          "Stream header:\n  ) HP-PCL XL;2;1;",
          "  @PJL SET DUPLEX=ON<LF>\n  @PJL SET BINDING=LONGEDGE<LF>\n", "Sheets (two-sided):\n",
          "  sheet 1 back: QVPC=01 QVDD=01 QVSR=00; media size 2; CTM: direction 0",
          "  sheet 2 front: QVPC=01 QVDD=01 QVSR=00; media size 2; CTM: direction 0",
          "  sheet 2 back: left empty\n", "  @PJL COMMENT QVJOBINFO DUPLEXTYPE=DUPLEX<LF>\n",
          "  @PJL COMMENT QVJOBINFO PHYSICALPAGES=3<LF>\n",
          "  @PJL COMMENT QVJOBINFO ESTIMATEDSHEETS=2<LF>\n", "  @PJL EOJ<LF>\n",
          "Blank job file "})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_TRUE(fs::exists(pages / "blank-job.prn"));
    // The sample print chosen in the job's DEVMODE: its document and job type, the defaults kept.
    for (const char* line :
         {"  @PJL COMMENT DNAME=Quarterly report<LF>\n", "  @PJL SET HOLD=PROOF<LF>\n",
          "  @PJL COMMENT QVJOBINFO STOREDJOBTYPE=PROOF<LF>\n",
          "The printer's stored defaults: unchanged\n", "Proof job file "})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_TRUE(fs::exists(pages / "proof-job.prn"));
    // The booklet, poster and automatic-colour 4-up chosen in their jobs' DEVMODEs.
    for (const char* line :
         {"  @PJL SET JOBATTR=\"@BKLT=NONEDIVIDE\"<LF>\n", "; 2 pages at origins ",
          "  @PJL COMMENT QVJOBINFO BOOKLETTYPE=TYPE[NONEDIVIDE]<LF>\n",
          "  @PJL SET JOBATTR=\"@NLPP=P4\"<LF>\n", "  sheet 4: QVPC=03 ",
          "  @PJL COMMENT QVJOBINFO POSTER=4<LF>\n", "  @PJL SET RENDERMODE=COLOR<LF>\n",
          "  sheet 2: QVPC=01 QVDD=01 QVSR=00 QVSR=00 QVSR=00 QVSR=00; ",
          "  @PJL COMMENT QVJOBINFO NUP=4<LF>\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    for (const char* job : {"booklet-job.prn", "poster-job.prn", "colour-4up-job.prn"})
        EXPECT_TRUE(fs::exists(pages / job)) << job;
    // A document's escape conversation and a second document's job data by file, with the
    // header lines each changed; the owner's password only scrambled.
    for (const char* line :
         {"  'QPDl' (the data will come by escape) -> 1\n",
          "  'QPDm' 6 (StartDoc run, the job data in place?) -> 8, answer 1\n",
          "  'QPDm' 3 with room -> 868: dmSize 220, dmDriverExtra 648",
          "; owner record of alice with a password) -> 1\n",
          "  'QPDm' 5 (the feature pairs) -> 16: TonerSave=Light\n",
          "    @PJL SET ECONOMODE=MODE1  (was @PJL SET ECONOMODE=OFF)\n",
          "    @PJL SET JOBATTR=\"@JOAU=alice\"  (was @PJL SET JOBATTR=\"@JOAU=root\")\n", ".fif\n",
          "; the file is applied and deleted\n",
          "    @PJL SET ECONOMODE=MODE2  (was @PJL SET ECONOMODE=OFF)\n",
          "    @PJL SET JOBATTR=\"@JOAU=bob\"  (was @PJL SET JOBATTR=\"@JOAU=root\")\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_EQ(out.find("hunter2"), std::string::npos);
    // A fax job: the library's stand-in asked with the phonebook key, its two destinations in
    // the header, and the cover item's PostScript frame.
    for (const char* line :
         {"  The fax library's calls:\n    SetHelpFax(\"",
          "QVVC7Help.chm\")\n    StartDocFaxEx3(options 0x10002C, record given, address limit 0, "
          "\"Software\\Halden Morvik\\QV Vantor Color 7\\Phonebook\")\n"
          "    FreeAllocatedMemory_Fax(the record)\n",
          "its fax lines:\n    @PJL SET JOBATTR=\"@FXNO=03115550101\"\n"
          "    @PJL SET JOBATTR=\"@FXNO=03225550102\"\n",
          "    item 0x2003: 1036 bytes\n      used 135 of 1024 bytes:\n"
          "        %%DFax Cover Sheet\n        save\n"
          "        <</PageSize [595 842]>>setpagedevice\n        0 842 translate\n"
          "        1.00 -1.00 scale\n        0.12 0.12 scale\n        showpage\n"
          "        restore\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    for (const char* job : {"escape-job.prn", "file-job.prn"})
        EXPECT_TRUE(fs::exists(pages / job)) << job;
    // The document's job follows every job printed before it, so only its page count is fixed.
    EXPECT_TRUE(std::regex_search(out, std::regex("\nJob [0-9]+: 3 pages\n")));
    // Its PCL XL job is kept beside the other jobs for the run command's interpreter, with its
    // size.
    const fs::path jobFile = pages / "document-job.prn";
    std::error_code ec;
    EXPECT_NE(out.find("Job file " + jobFile.string() +
                       " (PCL XL): " + std::to_string(fs::file_size(jobFile, ec)) + " bytes"),
              std::string::npos)
        << out.substr(0, 600);
    for (const char* page : {"page-1", "page-2", "page-3"}) {
        SCOPED_TRACE(page);
        const fs::path png = pages / (std::string(page) + "-reference.png");
        EXPECT_NE(out.find(png.string() + "  4961x7016 at 600 dpi"), std::string::npos);
        std::string error;
        const auto picture = QvEmu::LoadPng(png, error);
        ASSERT_TRUE(picture) << error;
        EXPECT_TRUE(std::any_of(picture->pixels.begin(), picture->pixels.end(),
                                [](uint32_t p) { return p != 0xFFFFFF; }));
    }
    for (const char* call :
         {"DllGetClassObject(", "EnablePDEV(", "Page 1\n", "Page 3\n",
          "DrvTextOut(glyphs=14 flags=0x3 text=\"Text and lines\"", "DrvRealizeBrush(",
          "DrvGradientFill(", "DrvEndDoc(flags=0x0)", "DisableDriver() -> S_OK", "Calls by name:"})
        EXPECT_NE(out.find(call), std::string::npos) << call;
    // A secure-print document whose passcode is too short: the box, its scripted OK, a normal job.
    // Then the outside accounting tool's prompt: the rules it got and the record kept, the
    // password only as set.
    for (const char* line :
         {"\nA secure-print document without a passcode on the edition asking for 6 digits (the "
          "hard disk installed, the login name the user ID):\n  Box \"Passcode Too Short\": ",
          "  Scripted answer: OK\n  Job type in the job-control header: no HOLD line: printed as a "
          "normal job\n",
          "  AddField Password|CodeRange=0x20-0x7e;ValidLength=0-128;NullValid=True\n",
          "  AddField Domain|CodeRange=0x20-0x7e;ValidLength=0-64;NullValid=True\n"
          "  ShowDialog UserID;Password;AccountID;Domain\n",
          "  The record kept, in the job-control header:\n"
          "    @JOEP (the password, scrambled): set\n",
          "    @PJL SET JOBATTR=\"@DAID=4711\"\n", "    @PJL SET JOBATTR=\"@JOAU=ann\"\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_EQ(out.find("pw1234"), std::string::npos);
    // It follows the monitor and fax jobs, whose editions of the printer leave their own stored
    // defaults: the print-time edition's preset still installs the hard disk.
    EXPECT_LT(out.find("\nA fax job of QV Vantor Color 7,"),
              out.find("\nA secure-print document without a passcode"));
    // The print host's job data by file for the Unidrv printer, read by rendplug.dll at the
    // StartDoc of the job it renders afterwards: the line only that data gives.
    for (const char* line :
         {"\nA page from the print host to QV Vantor Color 7, a local printer, its job rendered "
          "later by rendplug.dll as the spooler does:\n  Route of the job data: file, ",
          " bytes; at the job's StartDoc rendplug.dll applied and deleted it\n  Header lines the "
          "job data gave (against the job rendered without it):\n    @PJL SET "
          "JOBATTR=\"@JCID="})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // Then the document's events as a handler asking for all of them gets them, and the escape
    // with rendplug.dll's answer: QUERYESCSUPPORT is not among the escapes it lists.
    const size_t events = out.find("\nDocument events (a handler asking for every event;");
    ASSERT_NE(events, std::string::npos);
    for (const char* line : {"  QUERYFILTER(allocated=16) -> 1\n", "  CREATEDCPRE(bIC=0) -> 1\n",
                             "  STARTDOC(doc=\"QV Vantor Color 7 sample\") -> 1\n",
                             "  ESCAPE(escape=0x8 in=4 out=0) -> 1; DrvEscape -> 0\n",
                             "  ENDDOCPOST() -> 1\n", "  DELETEDC() -> 1\n"})
        EXPECT_NE(out.find(line, events), std::string::npos) << line;
    // The sample document announced to the document monitor's stand-in, and the web page.
    const size_t monitor =
        out.find("\nThe sample document with UseDocumentMonitor and LaunchWebBrowser on:\n");
    ASSERT_NE(monitor, std::string::npos);
    for (const char* line :
         {"    HdmInitializeDocMon\n    HdmUnInitializeDocMon\n    HdmInitializeDocMon\n"
          "    HdmCreateJobId\n    HdmCreateClientId\n    HdmSetHdmDataEx\n    HdmExecDocMon\n"
          "    HdmUnInitializeDocMon\n",
          "  Job record received: 1420 bytes, 1 destination\n",
          "    header: kind 3, number 11, port \"C:\\Jobs\\QVVantorC7.prn\", printer \"QV Vantor "
          "Color 7\"",
          "    destination: job kind 0, job id \"JOB-0001\", document \"QV Vantor Color 7 sample\"",
          "  Address opened (ShellExecuteW \"open\"): http://portal.example.com/print?qvid="})
        EXPECT_NE(out.find(line, monitor), std::string::npos) << line;
}
