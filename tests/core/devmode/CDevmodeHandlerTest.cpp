// The DEVMODE handler driven as the plug-in shells drive it: the header to the byte, the size
// table, stored default images, conversion of older parts, the paper-information merge, the
// first-merge pushes into the core stand-in and DEVMODEs whose sizes lie.
#include "core/devmode/CDevmodeHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/PrivateDevmodePart.h"
#include "core/util/CoreDriverKind.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuPrintCore.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<BYTE>;

// Blob: Staple (1 byte), ChangePaperInfoHandling (1), Pad (58): 60 bytes, so parts of 92.
constexpr char kDescription[] =
    "*ModelID: 0x7C5\n*RegSubKey: Halden\\QVOffice\n"
    "*Feature: Staple\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*InputType: PickOne\n"
    "*DefaultOption: Corner\n*Option: None\n{\n*Value: 0\n}\n*Option: Corner\n{\n*Value: 1\n}\n}\n"
    "*Feature: ChangePaperInfoHandling\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n"
    "*InputType: PickOne\n*DefaultOption: Off\n*Option: Off\n{\n*Value: 0\n}\n"
    "*Option: On\n{\n*Value: 1\n}\n}\n"
    "*Feature: Pad\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE(58)\n*InputType: PickOne\n"
    "*DefaultOption: Z\n*Option: Z\n{\n*Value: 0\n}\n}\n";
// The header takes 32 bytes, so the blob starts at offset 32: Staple is part[32] and
// ChangePaperInfoHandling is part[33], which tests below index directly. 32 + 60 = 92 is already a
// multiple of four, so no padding follows. A feature added to kDescription changes this size and
// may shift those offsets.
constexpr uint32_t kPartSize = 92;

// A4 is the default here, so a merge for a Letter region has something to change. The option names
// are the exact strings the first-merge test expects in the pushes. There is no ColorMode feature,
// which is what makes the core refuse that push in the customised edition test.
constexpr char kGpd[] = "*GPDSpecVersion: \"1.0\"\n"
                        "*Feature: PaperSize\n{\n*DefaultOption: A4\n"
                        "*Option: A4\n{\n}\n*Option: Letter\n{\n}\n}\n"
                        "*Feature: Duplex\n{\n*DefaultOption: NONE\n*Option: NONE\n{\n}\n"
                        "*Option: VERTICAL\n{\n}\n*Option: HORIZONTAL\n{\n}\n}\n";
// The PostScript counterpart of kGpd, with the same choices under other keywords: short-edge
// duplex is DuplexTumble here and HORIZONTAL there.
constexpr char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n*OpenUI *PageSize/Page Size: PickOne\n"
    "*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n*PageSize Letter/Letter: \"\"\n"
    "*CloseUI: *PageSize\n*OpenUI *Duplex/Duplex: PickOne\n*DefaultDuplex: None\n"
    "*Duplex None/Off: \"\"\n*Duplex DuplexTumble/Short: \"\"\n"
    "*Duplex DuplexNoTumble/Long: \"\"\n*CloseUI: *Duplex\n";

// A part image: header fields as given, the rest zero.
Bytes Part(uint32_t size, uint32_t version, uint32_t modelId = 0, uint32_t size2 = 0,
           uint32_t signature2 = kPrivatePartSignature, size_t bytes = 0)
{
    // A non-zero bytes gives the buffer a length of its own, so a header can claim more or less
    // than is really there. The buffer must hold at least 28 bytes, because ModelId is written at
    // offsets 24 to 27 whatever size says.
    Bytes part(bytes != 0 ? bytes : size);
    PokeU32LE(&part[0], size);
    PokeU32LE(&part[4], kPrivatePartSignature);
    PokeU32LE(&part[8], version);
    // Zero for size2 means the same as size, so callers name it just when the two sizes are to
    // disagree. The version goes to both offsets 8 and 20; an image made here has matching
    // versions, and a mismatch has to be made through signature2 or size2.
    PokeU32LE(&part[12], size2 != 0 ? size2 : size);
    PokeU32LE(&part[16], signature2);
    PokeU32LE(&part[20], version);
    PokeU32LE(&part[24], modelId);
    return part;
}

// Each test starts with the Unidrv core selected and kDescription parsed. The core kind is set
// through a free function and outlives the fixture object, so TearDown puts it back to not known;
// otherwise a test that chose PostScript would pass its choice on to the next one.
class CDevmodeHandlerTest : public QvTest::CStoragePrinterTest
{
protected:
    void SetUp() override
    {
        CStoragePrinterTest::SetUp();
        SetIsPostScriptCore(kUnidrvCore);
        m_description = QvTest::MakeTextDescription(kDescription);
    }
    void TearDown() override
    {
        SetIsPostScriptCore(kCoreNotKnown);
        CStoragePrinterTest::TearDown();
    }

    // Each call builds a new handler, so an image cached by an earlier one plays no part. Tests
    // about the cache itself keep one handler in a variable instead.
    std::unique_ptr<CDevmodeHandler> Handler(int32_t kind = CDevmodeHandler::kCallerUserInterface)
    {
        return std::make_unique<CDevmodeHandler>(Printer(), kind, m_description);
    }

    // ASSERT_EQ needs a function returning void, and its failure leaves this helper but not the
    // calling test. The const_cast is there because the printer-data call takes a pointer to
    // non-const bytes.
    void StoreImage(const Bytes& image)
    {
        ASSERT_EQ(SetPrinterDataExW(Printer(), u"PrinterDriverData", u"Default OEM DevMode",
                                    REG_BINARY, const_cast<BYTE*>(image.data()),
                                    static_cast<DWORD>(image.size())),
                  ERROR_SUCCESS);
    }

    // OEMDM_DEFAULT as the user interface runs it: stored defaults, else new ones from a manager
    // loaded with store kind 0 over the core's default DEVMODE.
    HRESULT Defaults(CDevmodeHandler& handler, Bytes& out)
    {
        std::string error;
        const auto core = QvEmu::CPrintCore::FromText(QvEmu::EPrintCoreKind::Unidrv, kGpd, error);
        EXPECT_TRUE(core) << error;
        // The core's DEVMODE is made without a private part, because the part goes to the caller's
        // separate buffer. The helper and publicPart both refer to this buffer, so it has to stay
        // alive and keep its size until CreateDefaultDevmode has returned.
        Bytes devmode = core->DefaultDevmode(0);
        auto* publicPart = reinterpret_cast<DEVMODEW*>(devmode.data());
        const auto helper = core->HelperUni(publicPart, static_cast<DWORD>(devmode.size()));
        // The buffer is sized by the layout of the handler's description, not by a stored image,
        // so a stale image of 36 bytes cannot shrink it when the layout asks for 92.
        out.assign(handler.GetDevmodeSize(), 0);
        OEMDMPARAM param{sizeof(OEMDMPARAM),
                         nullptr,
                         Printer(),
                         nullptr,
                         publicPart,
                         nullptr,
                         nullptr,
                         out.data(),
                         static_cast<DWORD>(out.size())};
        // The second argument asks for the region check as well, so stored defaults made for the
        // other paper region are turned down here. Every result except S_OK leads on to making new
        // defaults.
        if (handler.GetDefaultDevmode(&param, true) == S_OK)
            return S_OK;
        // The manager gets its description, core helper and printer before Initialize, and
        // settings are loaded once that has succeeded. CreateDefaultDevmode then takes the part's
        // values from this manager, so skipping the load would leave it without the defaults to
        // write.
        CDeviceModelMgr manager;
        manager.SetDeviceDescription(m_description.get());
        manager.SetCoreHelperUni(helper.get());
        manager.SetPrinter(Printer());
        if (manager.Initialize(kInitModeUserInterface) != S_OK)
            return E_FAIL;
        manager.LoadSettings(Printer(), 0, false, false);
        return handler.CreateDefaultDevmode(&param, &manager);
    }

    // Handler() passes whatever this holds at the moment of the call. A test that wants another
    // description must replace it before making its handler.
    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
};

TEST(PrivateDevmodePartTest, VersionPacksOnlyPartsFollowedByADot)
{
    const struct
    {
        const char* text;
        uint32_t packed;
    } cases[] = {
        {"6.13.0.8", 0x6D000000},
        {"6.5.0.0", 0x65000000},
        {"6.0.0.0", 0x60000000},
        {"6.13.1.0", 0x6D010000},
        {"6.13.0.8.", 0x6D000008},
        {"6", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PackVersionString(c.text), c.packed);
    }
}

TEST_F(CDevmodeHandlerTest, FreshHeaderIsLaidOutToTheByte)
{
    auto handler = Handler();
    // The filler shows which bytes the conversion writes: any 0xEE left afterwards was not
    // touched. With no input part and no public DEVMODE in the parameters, the handler just lays
    // down a fresh header.
    Bytes out(kPartSize, 0xEE);
    OEMDMPARAM param{sizeof(OEMDMPARAM), nullptr,  Printer(), nullptr, nullptr, nullptr, nullptr,
                     out.data(),         kPartSize};
    ASSERT_EQ(handler->ConvertDevmode(&param), S_OK);
    // Numbers are little-endian, so the version 0x6D000000 appears as three zero bytes followed by
    // 0x6D. The comparison covers the 32 header bytes and says nothing about the blob behind them.
    const BYTE expected[] = {
        92,   0,    0,    0,    // Size
        0x46, 0x50, 0x56, 0x51, // "QVPF"
        0,    0,    0,    0x6D, // 6.13.0.8
        92,   0,    0,    0,    // Size2
        0x46, 0x50, 0x56, 0x51, // Signature2
        0,    0,    0,    0x6D, // Version2
        0xEE, 0xEE, 0xEE, 0xEE, // ModelId: left as it was
        1,                      // FirstMerge
        1,                      // LetterRegion: en-US
        0xEE, 0xEE,             // not written
    };
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 32),
              Bytes(std::begin(expected), std::end(expected)));
}

TEST_F(CDevmodeHandlerTest, SizeIsHeaderPlusBlobRoundedToFour)
{
    // 32 + 61 = 93 rounds up to 96, 32 + 64 is 96 as it stands, and 32 + 65 = 97 becomes 100. The
    // upper limit is the 16-bit dmDriverExtra: 65500 gives 65532, which fits, while 65501 gives
    // 65533, rounded to 65536, which does not, so the size falls back to the bare header.
    const struct
    {
        int blob;
        uint32_t size;
    } cases[] = {{61, 96}, {64, 96}, {65, 100}, {65500, 65532}, {65501, 32}}; // refused: 32
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blob);
        const std::string text = "*Feature: Pad\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE(" +
                                 std::to_string(c.blob) +
                                 ")\n*InputType: PickOne\n*DefaultOption: Z\n*Option: Z\n{\n"
                                 "*Value: 0\n}\n}\n";
        CDevmodeHandler handler(Printer(), 2, QvTest::MakeTextDescription(text));
        EXPECT_EQ(handler.GetDevmodeSize(), c.size);
    }
}

TEST_F(CDevmodeHandlerTest, StoredImageIsTakenByVersionKeyAndTheLayoutsSize)
{
    // The version key is the upper half of the packed version. 0x6D00FFFF shares 0x6D00 with the
    // driver's own version and is taken, whereas 0x6D01 and 0x6C00 are refused. After that both
    // sizes must agree, lie within the stored bytes and equal the 92 of the current layout.
    const struct
    {
        const char* what;
        Bytes image;
        bool taken;
    } cases[] = {
        {"6.13.0.0", Part(kPartSize, 0x6D000000), true},
        {"6.13.0.65535", Part(kPartSize, 0x6D00FFFF), true},
        {"6.13.1", Part(kPartSize, 0x6D010000), false},
        {"6.12", Part(kPartSize, 0x6C000000), false},
        {"32 bytes only", Part(32, 0x6D000000), false},
        {"Size2 differs", Part(kPartSize, 0x6D000000, 0, 96, kPrivatePartSignature, 96), false},
        {"Size past the bytes", Part(4000, 0x6D000000, 0, 0, kPrivatePartSignature, 92), false},
        {"Size below a header", Part(8, 0x6D000000, 0, 0, kPrivatePartSignature, 92), false},
        // Images of other layouts: an older description's, and sizes no layout gives.
        {"another layout's size", Part(40, 0x6D000000), false},
        {"not a multiple of 4", Part(33, 0x6D000000), false},
        {"past a 16-bit driver extra", Part(65536, 0x6D000000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreImage(c.image);
        // The handler is made after the image is stored and anew for each row, so a result cannot
        // come from the previous row's image.
        auto handler = Handler();
        EXPECT_EQ(handler->GetDevmodeSize(), kPartSize);
        // The declared size is one byte short while the real buffer is far larger. That separates
        // the two outcomes: a refused image gives E_FAIL, and an accepted one gets as far as the
        // size check and gives E_OUTOFMEMORY. The second call then declares exactly 92 bytes and
        // receives the image.
        Bytes out(8192);
        OEMDMPARAM param{
            sizeof(OEMDMPARAM), nullptr,      Printer(), nullptr, nullptr, nullptr, nullptr,
            out.data(),         kPartSize - 1};
        const HRESULT status = handler->GetDefaultDevmode(&param, false);
        if (!c.taken) {
            EXPECT_EQ(status, E_FAIL);
        } else {
            EXPECT_EQ(status, E_OUTOFMEMORY);
            param.cbBufSize = kPartSize;
            EXPECT_EQ(handler->GetDefaultDevmode(&param, false), S_OK);
            EXPECT_TRUE(std::equal(c.image.begin(), c.image.end(), out.begin()));
        }
    }
}

// Defaults stored for a description with fewer private settings are remade once a driver
// update adds more, and every setting of the new layout reads from the new defaults.
TEST_F(CDevmodeHandlerTest, DefaultsOfAnOlderDescriptionAreRemade)
{
    WriteDriverFile(u"QVOFFICE.DXDM", "");
    RedeclareDriver({u"QVOFFICE.DXD", u"QVOffice.cfg", u"QVOFFICE.DXDM"});
    const char older[] = "*Feature: Staple\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n"
                         "*InputType: PickOne\n*DefaultOption: Corner\n*Option: None\n{\n"
                         "*Value: 0\n}\n*Option: Corner\n{\n*Value: 1\n}\n}\n";
    CDevmodeHandler before(Printer(), CDevmodeHandler::kCallerUserInterface,
                           QvTest::MakeTextDescription(older));
    // One byte of Staple after the 32-byte header makes 33, rounded up to 36.
    ASSERT_EQ(before.GetDevmodeSize(), 36u);
    const Bytes stale = Part(36, 0x6D000000);
    StoreImage(stale);
    // The stale image is put in both places. If the file held a good image or the printer data
    // did, the handler could serve that one and no new defaults would be made.
    WriteDriverFile(u"QVOFFICE.DXDM", std::string(stale.begin(), stale.end()));

    auto handler = Handler();
    EXPECT_EQ(handler->GetDevmodeSize(), kPartSize);
    Bytes part;
    ASSERT_EQ(Defaults(*handler, part), S_OK);
    ASSERT_EQ(part.size(), kPartSize);
    EXPECT_EQ(part[32], 1) << "Staple takes its default, Corner";
    EXPECT_EQ(PrinterBinary(u"", u"Default OEM DevMode"), part);
    const std::string file = QvTest::ReadHostFile(QvEmu::DriverFolder() + u"\\QVOFFICE.DXDM");
    EXPECT_EQ(Bytes(file.begin(), file.end()), part);
    // A new handler has to find acceptable defaults by itself, which shows that the image just
    // stored passes the checks the 36-byte one failed.
    EXPECT_TRUE(Handler()->EnsureStoredDefaults());
}

TEST_F(CDevmodeHandlerTest, NewDefaultsAreMadeOnceAndStoredInBothPlaces)
{
    WriteDriverFile(u"QVOFFICE.DXDM", "");
    RedeclareDriver({u"QVOFFICE.DXD", u"QVOffice.cfg", u"QVOFFICE.DXDM"});
    auto handler = Handler();
    Bytes part;
    ASSERT_EQ(Defaults(*handler, part), S_OK);
    ASSERT_EQ(part.size(), kPartSize);
    PrivatePartHeader header;
    ASSERT_TRUE(ReadPartHeader(part, header));
    EXPECT_EQ(header.modelId, 0x7C5u);
    // New defaults carry the first-merge flag, so the first merge of a DEVMODE made from them
    // still pushes the region's paper and the presets. ModelId comes from the description's
    // *ModelID line.
    EXPECT_EQ(header.firstMerge, 1);
    EXPECT_EQ(part[32], 1) << "Staple takes its default, Corner";

    EXPECT_EQ(PrinterBinary(u"", u"Default OEM DevMode"), part);
    const std::string file = QvTest::ReadHostFile(QvEmu::DriverFolder() + u"\\QVOFFICE.DXDM");
    EXPECT_EQ(Bytes(file.begin(), file.end()), part);

    // Another handler serves the stored image; one without printer data falls back to the file.
    Bytes again;
    ASSERT_EQ(Defaults(*Handler(), again), S_OK);
    EXPECT_EQ(again, part);
    // With the printer data gone, the file is the one place left that holds the defaults.
    // EnsureStoredDefaults reads them from there and writes them back to the printer data, as the
    // last check confirms.
    ASSERT_EQ(DeletePrinterDataExW(Printer(), u"PrinterDriverData", u"Default OEM DevMode"),
              ERROR_SUCCESS);
    auto fromFile = Handler();
    EXPECT_TRUE(fromFile->EnsureStoredDefaults());
    EXPECT_EQ(PrinterBinary(u"", u"Default OEM DevMode"), part);
}

// The ".dxdm" image is held to the same checks as the printer-data one, and a rejected read
// never leaves an earlier image in the cache half overwritten.
TEST_F(CDevmodeHandlerTest, DefaultsFileIsCheckedAndARejectedReadEndsTheCache)
{
    auto fileImage = [this](const Bytes& image) {
        WriteDriverFile(u"QVOFFICE.DXDM", std::string(image.begin(), image.end()));
    };
    RedeclareDriver({u"QVOFFICE.DXD", u"QVOffice.cfg", u"QVOFFICE.DXDM"});
    fileImage(Part(4000, 0x6D000000, 0, 0, kPrivatePartSignature, kPartSize));
    Bytes out(kPartSize);
    OEMDMPARAM param{sizeof(OEMDMPARAM), nullptr,  Printer(), nullptr, nullptr, nullptr, nullptr,
                     out.data(),         kPartSize};
    EXPECT_EQ(Handler()->GetDefaultDevmode(&param, false), E_FAIL) << "Size past the file's bytes";

    const Bytes good = Part(kPartSize, 0x6D000000, 0x7C5);
    fileImage(good);
    StoreImage(Part(kPartSize, 0x6C000000)); // 6.12: refused
    // One handler is kept for both halves of the test. It first refuses the 6.12 image from
    // printer data and serves the file's; once the file is emptied, neither source is acceptable,
    // and the image it served before must be gone too.
    auto handler = Handler();
    EXPECT_EQ(handler->GetDefaultDevmode(&param, false), S_OK);
    EXPECT_EQ(out, good);
    // The file goes away; the refused printer-data image must not be served from the cache.
    fileImage({});
    EXPECT_FALSE(handler->EnsureStoredDefaults());
    EXPECT_EQ(handler->GetDefaultDevmode(&param, false), E_FAIL);
}

TEST_F(CDevmodeHandlerTest, DefaultsOfTheOtherRegionAreRemadeForTheUserInterface)
{
    Bytes image = Part(kPartSize, 0x6D000000);
    image[kPartFirstMergeOffset] = 1;
    image[kPartLetterRegionOffset] = 0; // made for an A4 country; en-US uses Letter
    StoreImage(image);
    Bytes out(kPartSize);
    OEMDMPARAM param{sizeof(OEMDMPARAM), nullptr,  Printer(), nullptr, nullptr, nullptr, nullptr,
                     out.data(),         kPartSize};
    // The same image gives both results, so the flag alone decides: true compares the stored
    // LetterRegion byte with the user's region, false leaves it out. In Defaults() such a refusal
    // leads to new defaults.
    EXPECT_EQ(Handler()->GetDefaultDevmode(&param, true), E_FAIL);
    EXPECT_EQ(Handler()->GetDefaultDevmode(&param, false), S_OK);
}

struct ConvertCase
{
    const char* what;
    Bytes input;
    HRESULT status;
    // Offsets 24 to 27 are ModelId, 28 is FirstMerge, 29 is LetterRegion, 30 and 31 are unused,
    // and 32 to 35 are the first four bytes of the blob.
    Bytes expectedTail; // output bytes 24..35
};

TEST_F(CDevmodeHandlerTest, ConvertMovesOlderPartsAsTheirVersionLaysThemOut)
{
    auto withBytes = [](Bytes part, std::initializer_list<BYTE> from24) {
        std::copy(from24.begin(), from24.end(), part.begin() + 24);
        return part;
    };
    // This is what the output part holds before the call, so a row that expects it says that
    // nothing was taken from the input. That can go with S_OK: a part of another model or of
    // version 5.x is passed over, not treated as an error.
    const Bytes defaults = {0xC5, 7, 0, 0, 1, 1, 0, 0, 9, 9, 9, 9}; // ModelId 0x7C5, flags, blob
    // A 6.2 part has no ModelId, so what it holds from offset 24 lands at 28: {0, 0, 5, 6, 7, 8,
    // 0, 0} fills 28 to 35, and the output's own ModelId stays. A Size2 of 4000 in a 36-byte part,
    // or of 8, below the 32-byte header, fails and leaves the output as it was.
    const ConvertCase cases[] = {
        {"6.5 part of the same model",
         withBytes(Part(36, 0x65000000), {0xC5, 7, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}),
         S_OK,
         {0xC5, 7, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
        {"6.5 part of another model",
         withBytes(Part(36, 0x65000000), {0x11, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}), S_OK, defaults},
        {"6.2 part: no ModelId, moved to 28",
         withBytes(Part(32, 0x62000000), {0, 0, 5, 6, 7, 8, 0, 0}),
         S_OK,
         {0xC5, 7, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0}},
        {"5.x part", withBytes(Part(36, 0x55000000), {1, 2, 3, 4}), S_OK, defaults},
        {"signatures disagree",
         withBytes(Part(36, 0x6D000000, 0x7C5, 0, 0x12345678), {0xC5, 7, 0, 0, 0, 0}), S_OK,
         defaults},
        {"version below 1.0: flags only",
         withBytes(Part(36, 0x01000000), {0, 0, 0, 0, 0, 0}),
         S_OK,
         {0xC5, 7, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9}},
        {"Size2 past the part", Part(36, 0x6D000000, 0x7C5, 4000), E_FAIL, defaults},
        {"Size2 below a header", Part(36, 0x6D000000, 0x7C5, 8), E_FAIL, defaults},
        {"part shorter than a header", Bytes(20, 0), E_FAIL, defaults},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out = Part(kPartSize, 0x6D000000, 0x7C5);
        out[28] = 1;
        out[29] = 1;
        // Nines in the blob differ from all the input bytes used above, so a blob byte that was
        // copied can be told from one that was kept.
        std::fill(out.begin() + 32, out.end(), 9);
        // The input lies at the end of an application DEVMODE that holds exactly its bytes.
        Bytes app(sizeof(DEVMODEW) + c.input.size());
        auto* appPublic = reinterpret_cast<DEVMODEW*>(app.data());
        appPublic->dmSize = sizeof(DEVMODEW);
        // dmDriverExtra is what bounds the private part. Since the vector ends with the input's
        // last byte, a conversion that went by a false Size2 would run off the end of the
        // allocation.
        appPublic->dmDriverExtra = static_cast<WORD>(c.input.size());
        std::copy(c.input.begin(), c.input.end(), app.begin() + sizeof(DEVMODEW));
        OEMDMPARAM param{sizeof(OEMDMPARAM),
                         nullptr,
                         Printer(),
                         nullptr,
                         appPublic,
                         nullptr,
                         app.data() + sizeof(DEVMODEW),
                         out.data(),
                         kPartSize};
        EXPECT_EQ(Handler()->ConvertDevmode(&param), c.status);
        EXPECT_EQ(Bytes(out.begin() + 24, out.begin() + 36), c.expectedTail);
    }
}

TEST_F(CDevmodeHandlerTest, ConvertTakesTheResolutionForANegativePrintQuality)
{
    // A negative dmPrintQuality names a quality level instead of dots per inch. -4 with a Y
    // resolution of 600 becomes 600; with a Y resolution of 0 there is nothing to take and -4
    // stays; a positive 300 is already a resolution and is kept.
    const struct
    {
        SHORT quality, yResolution, expected;
    } cases[] = {{-4, 600, 600}, {-4, 0, -4}, {300, 600, 300}};
    for (const auto& c : cases) {
        DEVMODEW publicOut{};
        publicOut.dmSize = sizeof(DEVMODEW);
        publicOut.dmPrintQuality = c.quality;
        publicOut.dmYResolution = c.yResolution;
        Bytes out = Part(kPartSize, 0x6D000000);
        OEMDMPARAM param{sizeof(OEMDMPARAM), nullptr, Printer(),  nullptr,  nullptr,
                         &publicOut,         nullptr, out.data(), kPartSize};
        EXPECT_EQ(Handler()->ConvertDevmode(&param), S_OK);
        EXPECT_EQ(publicOut.dmPrintQuality, c.expected);
    }
}

TEST_F(CDevmodeHandlerTest, HostileDevmodesAreRefusedWithoutReadingPastThem)
{
    auto handler = Handler();
    Bytes out = Part(kPartSize, 0x6D000000);
    OEMDMPARAM none{};
    EXPECT_EQ(handler->ConvertDevmode(nullptr), E_FAIL);
    EXPECT_EQ(handler->MergeDevmode(&none), E_FAIL) << "no output part";

    // An output buffer smaller than a header, or than the part.
    OEMDMPARAM small{sizeof(OEMDMPARAM), nullptr, Printer(), nullptr, nullptr, nullptr, nullptr,
                     out.data(),         16};
    EXPECT_EQ(handler->MergeDevmode(&small), E_FAIL);
    // 40 bytes are enough for the 32-byte header but not for the 92-byte part, so this reaches a
    // later limit than the 16 bytes before it.
    small.cbBufSize = 40;
    EXPECT_EQ(handler->MergeDevmode(&small), E_FAIL);

    // An input part that claims 4000 bytes inside a DEVMODE whose dmDriverExtra gives it 40:
    // Size2 is not trusted, the merge is refused and the output keeps its bytes.
    Bytes app(sizeof(DEVMODEW) + 40);
    auto* appPublic = reinterpret_cast<DEVMODEW*>(app.data());
    appPublic->dmSize = sizeof(DEVMODEW);
    appPublic->dmDriverExtra = 40;
    const Bytes lying = Part(4000, 0x6D000000, 0, 4000, kPrivatePartSignature, 40);
    std::copy(lying.begin(), lying.end(), app.begin() + sizeof(DEVMODEW));
    const Bytes before = out;
    OEMDMPARAM param{sizeof(OEMDMPARAM),
                     nullptr,
                     Printer(),
                     nullptr,
                     appPublic,
                     nullptr,
                     app.data() + sizeof(DEVMODEW),
                     out.data(),
                     kPartSize};
    EXPECT_EQ(handler->MergeDevmode(&param), E_FAIL);
    EXPECT_EQ(out, before);
    // The same input beside a DEVMODE too short for the paper fields still merges its header.
    appPublic->dmSize = 60;
    // The bytes taken from dmSize are added to dmDriverExtra, so the two still add up to
    // sizeof(DEVMODEW) + 40 and the part pointer stays inside the DEVMODE. The part goes on
    // claiming 4000 bytes, and the merge is refused again.
    appPublic->dmDriverExtra = sizeof(DEVMODEW) - 60 + 40;
    EXPECT_EQ(handler->MergeDevmode(&param), E_FAIL);
}

// The paper-information rule of the Unidrv merge: form 9 of the forms database is A4.
struct PaperCase
{
    const char* what;
    const char* handling;
    DWORD inFields;
    SHORT inPaper, inWidth, inLength;
    DWORD outFields;
    SHORT outWidth, outLength;
    int32_t kind;
    // expected
    DWORD fields;
    SHORT paper, width, length, orientation;
};

TEST_F(CDevmodeHandlerTest, PaperInformationFollowsTheApplicationsForm)
{
    constexpr DWORD kSize = DM_PAPERSIZE;
    constexpr DWORD kDims = DM_PAPERLENGTH | DM_PAPERWIDTH;
    // Lengths are tenths of a millimetre, so A4 is 2100 by 2970. 2105 by 2965 is 5 off on both
    // sides and snaps to form 9 with its exact size; 2115 is 15 off and becomes user size 256. On
    // the rendering side 2970 by 2000 is wider than long, so the sides are swapped and the
    // orientation becomes 2.
    const PaperCase cases[] = {
        {"handling on: form 9", "On", kSize, 9, 0, 0, 0, 0, 0, 2, kSize | kDims, 9, 2100, 2970, 1},
        {"handling on: user size", "On", kSize, 256, 1000, 1500, 0, 0, 0, 2, kSize | kDims, 256,
         1000, 1500, 1},
        {"within 10 of A4", "Off", kSize, 9, 0, 0, kDims, 2105, 2965, 2, kSize, 9, 2100, 2970, 1},
        {"within 10 of A4 turned", "Off", kSize, 9, 0, 0, kDims, 2965, 2105, 2, kSize, 9, 2100,
         2970, 1},
        {"15 off A4", "Off", kSize, 9, 0, 0, kDims, 2115, 2965, 2, kSize | kDims, 256, 2115, 2965,
         1},
        {"rendering side turns a landscape custom size", "Off", kSize, 9, 0, 0, kDims, 2970, 2000,
         1, kSize | kDims, 256, 2000, 2970, 2},
        {"paper size set: untouched", "Off", kSize, 9, 0, 0, kSize | kDims, 2970, 2000, 2,
         kSize | kDims, 1, 2970, 2000, 1},
    };
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDevmodeHandler handler(Printer(), c.kind, m_description);
        DEVMODEW in{};
        in.dmSize = sizeof(DEVMODEW);
        in.dmFields = c.inFields;
        in.dmPaperSize = c.inPaper;
        in.dmPaperWidth = c.inWidth;
        in.dmPaperLength = c.inLength;
        DEVMODEW out{};
        out.dmSize = sizeof(DEVMODEW);
        // DM_NUP is set on the way in but is missing from the expected fields, so each row also
        // checks that the merge clears it. Paper 1 below matches no expected form except in the
        // untouched row, so a paper number written by the merge stands out.
        out.dmFields = c.outFields | DM_NUP;
        out.dmPaperSize = 1;
        out.dmPaperWidth = c.outWidth;
        out.dmPaperLength = c.outLength;
        out.dmOrientation = 1;
        Bytes inPart = Part(kPartSize, 0x6D000000);
        // The handling switch is read from the application's part, at the second byte of the blob;
        // the output part keeps its zero there.
        inPart[33] = std::strcmp(c.handling, "On") == 0 ? 1 : 0;
        Bytes outPart = Part(kPartSize, 0x6D000000);
        OEMDMPARAM param{sizeof(OEMDMPARAM), nullptr,        Printer(), nullptr, &in, &out,
                         inPart.data(),      outPart.data(), kPartSize};
        ASSERT_EQ(handler.MergeDevmode(&param), S_OK);
        EXPECT_EQ(out.dmFields, c.fields);
        EXPECT_EQ(out.dmPaperSize, c.paper);
        EXPECT_EQ(out.dmPaperWidth, c.width);
        EXPECT_EQ(out.dmPaperLength, c.length);
        EXPECT_EQ(out.dmOrientation, c.orientation);
    }
}

// The first merge under either core: the region's paper and the duplex preset go to the core,
// once per part.
TEST_F(CDevmodeHandlerTest, FirstMergePushesRegionPaperAndPresetsIntoEitherCore)
{
    // Preset 2 of Duplex is DuplexShortEdge.
    WriteDriverFile(u"QVOffice.cfg", "[QV_Office_Driver]\r\nDuplex.default=2\r\n");
    const struct
    {
        QvEmu::EPrintCoreKind kind;
        const char* text;
        int32_t core;
        // The arguments of successive SetOptions calls are joined into one list, so the order of
        // the pushes is checked but not how they are split into calls.
        std::vector<std::string> pushed;
    } cases[] = {
        {QvEmu::EPrintCoreKind::Unidrv,
         kGpd,
         kUnidrvCore,
         {"PaperSize", "Letter", "Duplex", "HORIZONTAL"}},
        {QvEmu::EPrintCoreKind::PostScript,
         kPpd,
         kPostScriptCore,
         {"PageSize", "Letter", "Duplex", "DuplexTumble", "%MetafileSpooling", "False"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.core);
        // The core kind has to match the helper before the handler runs, because it decides which
        // keywords are pushed: PaperSize for Unidrv, PageSize and %MetafileSpooling for
        // PostScript.
        SetIsPostScriptCore(c.core);
        std::string error;
        const auto core = QvEmu::CPrintCore::FromText(c.kind, c.text, error);
        ASSERT_TRUE(core) << error;
        Bytes devmode = core->DefaultDevmode(kPartSize);
        auto* publicPart = reinterpret_cast<DEVMODEW*>(devmode.data());
        const auto helper = core->Helper(publicPart, static_cast<DWORD>(devmode.size()));
        // The part is a view of the last 92 bytes of the DEVMODE, not a copy. Flags set through it
        // are seen by the handler, and the cleared first-merge flag can be read back through it.
        // The devmode vector must therefore not be resized while it is in use.
        const SettingsBlob part(devmode.data() + devmode.size() - kPartSize, kPartSize);
        const Bytes fresh = Part(kPartSize, 0x6D000000);
        std::copy(fresh.begin(), fresh.end(), part.begin());
        // Both flags are needed: FirstMerge makes the handler push at all, and LetterRegion makes
        // Letter the paper to push over the core's A4.
        part[kPartFirstMergeOffset] = 1;
        part[kPartLetterRegionOffset] = 1;

        auto handler = Handler();
        (void)handler->UpdatePublicDevmode(publicPart, part, helper.get());
        std::vector<std::string> pushed;
        for (const QvEmu::CPrintCoreCall& call : core->Calls()) {
            if (call.method == QvEmu::EPrintCoreMethod::SetOptions) {
                EXPECT_TRUE(call.resolveConflicts);
                pushed.insert(pushed.end(), call.arguments.begin(), call.arguments.end());
            }
        }
        EXPECT_EQ(pushed, c.pushed);
        EXPECT_EQ(part[kPartFirstMergeOffset], 0);
        if (c.core == kUnidrvCore) {
            EXPECT_EQ(publicPart->dmICMIntent, DWORD{DMICM_SATURATE});
        }

        // The call log is emptied so that the loop below sees the second merge alone. With the
        // flag now 0, that merge must not set any option.
        core->ClearCalls();
        (void)handler->UpdatePublicDevmode(publicPart, part, helper.get());
        for (const QvEmu::CPrintCoreCall& call : core->Calls())
            EXPECT_NE(call.method, QvEmu::EPrintCoreMethod::SetOptions) << "second merge";
    }
}

// A customised edition that locks ColorMode to Mono: every rendering-side merge pushes it, and
// when the core refuses, the public colour is set directly; the locked tray goes by its number.
TEST_F(CDevmodeHandlerTest, LockedFeaturesOfACustomisedEditionArePushedOnEveryMerge)
{
    // The edition is described before Handler() is called, since the handler takes the description
    // at construction. NotChange is the lock, and CustomizedDefault names the option it is locked
    // to.
    m_description = QvTest::MakeTextDescription(
        std::string(kDescription) +
        "*PDCTID: QV-EDITION-1\n"
        "*Feature: ColorMode\n{\n*OEMDataType: PUBDM\n*DataType: BYTE\n*InputType: PickOne\n"
        "*GPDKeywordMap: ColorMode\n*CustomizeFlag: NotChange\n*CustomizedDefault: Mono\n"
        "*DefaultOption: Color\n*Option: Color\n{\n*GPDKeywordMap: COLOR\n}\n"
        "*Option: Mono\n{\n*GPDKeywordMap: MONO\n}\n}\n");
    std::string error;
    const auto core = QvEmu::CPrintCore::FromText(QvEmu::EPrintCoreKind::Unidrv, kGpd, error);
    ASSERT_TRUE(core) << error;
    Bytes devmode = core->DefaultDevmode(kPartSize);
    auto* publicPart = reinterpret_cast<DEVMODEW*>(devmode.data());
    // The colour starts as the opposite of the locked value, so the monochrome found at the end
    // must have been written by the handler.
    publicPart->dmColor = DMCOLOR_COLOR;
    const auto helper = core->HelperUni(publicPart, static_cast<DWORD>(devmode.size()));
    const SettingsBlob part(devmode.data() + devmode.size() - kPartSize, kPartSize);
    const Bytes fresh = Part(kPartSize, 0x6D000000);
    // Part() leaves the first-merge flag at 0, so the push found below comes from the lock and not
    // from first-merge defaults.
    std::copy(fresh.begin(), fresh.end(), part.begin());

    auto handler = Handler(CDevmodeHandler::kCallerRender);
    EXPECT_TRUE(handler->ApplyCustomizedSettings(publicPart, part, helper.get()));
    bool pushed = false;
    // The pair may appear anywhere among the recorded calls; other pushes by the same call do not
    // disturb the test.
    for (const QvEmu::CPrintCoreCall& call : core->Calls())
        pushed = pushed || (call.method == QvEmu::EPrintCoreMethod::SetOptions &&
                            call.arguments == std::vector<std::string>{"ColorMode", "MONO"});
    EXPECT_TRUE(pushed);
    EXPECT_EQ(publicPart->dmColor, DMCOLOR_MONOCHROME) << "the core has no ColorMode";
}

} // namespace
