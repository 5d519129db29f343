// Helpers of the storage tests: device descriptions compiled from text and held alive, storage
// objects set up as the settings container sets them up, and the printer they store into.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/DxdImage.h"
#include "core/storage/CPreservation.h"
#include "tests/core/util/PrinterFixture.h"

namespace QvTest {

// The compiled image of description text (written as C:\drv\main.dxd on the test's machine, so
// call it inside a test). The text uses the description syntax, e.g.
//   "*Feature: Duplex\n{\n*InputType: PickOne\n*DataType: BYTE\n*Option: Off\n}\n".
std::unique_ptr<Qvpf::DxdImage> CompileDescriptionImage(std::string_view text);

// A description over the image of the text; shared, so objects under test and the test can both
// hold it for as long as they need.
std::shared_ptr<Qvpf::CDeviceDescription_PlugIn_bin> MakeTextDescription(std::string_view text);

// The node index of the top-level `*Feature:` entry of that name; 0 (and a test failure) when
// the description has none.
uint32_t FeatureNodeOf(const Qvpf::CDeviceDescription_PlugIn& description, const char* feature);

// The layout identifier of a description stamp as printer data holds it: 4 bytes, little-endian.
std::vector<BYTE> LayoutIdOf(uint32_t stamp);

// Writes the identifier to "FeatureDataCache_ID_Check" and "FeatureDataCache_ID", as the settings
// container does once every storage object is initialised. False when printer data refuses
// either (a handle without the right to change it).
bool ConfirmLayoutId(HANDLE printer, uint32_t stamp);

// Sizes `blob` to the object's layout, zeroed, and attaches it; false when AttachBlob refuses.
bool AttachLayoutBlob(Qvpf::CPreservation& object, std::vector<BYTE>& blob);

// GetValue and SetValue on the attached blob; a test failure naming the keyword when they do not
// give S_OK.
std::string GetText(Qvpf::CPreservation& object, const char* keyword);
void SetText(Qvpf::CPreservation& object, const char* keyword, const std::string& text);

// A storage object of class T over a description it keeps alive, and the blob it attaches. The
// test's own class initialises it as that test needs.
template <class T>
class CStorageObject
{
public:
    using Description = std::shared_ptr<Qvpf::CDeviceDescription_PlugIn_bin>;

    // The arguments go to T's constructor.
    template <class... Args>
    explicit CStorageObject(Description description, Args&&... args)
        : m_description(std::move(description)), m_object(std::forward<Args>(args)...)
    {}

    [[nodiscard]] bool AttachLayoutBlob() { return QvTest::AttachLayoutBlob(m_object, m_blob); }
    void Load(HANDLE printer, Qvpf::StoreMode mode, int32_t storeKind = 0)
    {
        m_object.Load(printer, mode, storeKind);
    }
    std::string Get(const char* keyword) { return GetText(m_object, keyword); }
    void Set(const char* keyword, const std::string& text) { SetText(m_object, keyword, text); }

    T& Object() { return m_object; }

protected:
    Description m_description;
    T m_object;
    std::vector<BYTE> m_blob;
};

// The test printer as the storage classes use it: its per-user key is named by the printer's own
// description ("*RegSubKey: Halden\QVOffice"), further handles of it are closed at the end of the
// test, and the values the classes store are at hand by sub key and name.
class CStoragePrinterTest : public CPrinterTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Another handle of the test printer; null (and a test failure) when it does not open.
    HANDLE OpenHandle(DWORD access);

    // REG_SZ values in printer data and in the per-user key; a fatal failure when the write fails.
    void SetPrinterText(const std::u16string& sub, const std::u16string& name,
                        const std::u16string& text) const;
    void SetUserText(const std::u16string& sub, const std::u16string& name,
                     const std::u16string& text) const;
    // "<none>" when there is no such value.
    std::u16string PrinterText(const std::u16string& sub, const std::u16string& name) const;
    std::u16string UserText(const std::u16string& sub, const std::u16string& name) const;
    // Binary values as stored; empty when there is no such value.
    std::vector<BYTE> PrinterBinary(const std::u16string& sub, const std::u16string& name) const;
    std::vector<BYTE> UserBinary(const std::u16string& sub, const std::u16string& name) const;

private:
    std::vector<HANDLE> m_handles;
};

} // namespace QvTest
