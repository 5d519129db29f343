// The paper in the render module's three vocabularies: the description's option names
// ("PaperSize", "OutputPaperSize"), the device data's paper ids (the "*DdmMap:" number of an
// option; 256 a custom size, 267 the output size "INITIAL") and sizes, printable areas and
// margins, read from the device model manager of an OEM PDEV.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/base/RmPdev.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class COemPDEVUni;
class IDeviceModelMgr;
struct DdFile;
struct DdObject;

inline constexpr int16_t kPaperIdCustom = 256;
inline constexpr int16_t kPaperIdInitial = 267;
inline constexpr int16_t kPaperIdA4 = 9;

class CCWPaperUtility
{
public:
    explicit CCWPaperUtility(IDeviceModelMgr* model) : m_model(model) {}
    virtual ~CCWPaperUtility() = default;

    [[nodiscard]] bool IsSpecifyMarginsOn() const;
    // 0 without a current option; 256 for "SpecifySize" or an option without "*DdmMap:"; 0 when
    // it does not parse.
    [[nodiscard]] int16_t GetPaperSizeId() const;
    // 267 for "INITIAL"; else as GetPaperSizeId for the "PaperSize" option of the same name.
    [[nodiscard]] int16_t GetOutputPaperSizeId() const;
    // The first "PaperSize" option whose "PaperDimension" (micrometres) lies strictly within
    // 1000 of both, with an id other than 0 and 256; 0 when none.
    [[nodiscard]] int16_t FindPaperIdByDimension(int32_t width, int32_t height) const;
    [[nodiscard]] bool GetDefaultPaperSize(int16_t& id, std::string& name) const;
    // The option's "FormName" when its "FormType" is 0 or 1; empty otherwise.
    [[nodiscard]] std::u16string GetFormName(const std::string& option) const;
    [[nodiscard]] bool FillMarginRecord(uint16_t devmodePaperSize, uint16_t paperId, int row,
                                        MarginRecord& record) const;
    [[nodiscard]] bool GetSpecifiedMargins(uint16_t devmodePaperSize, uint16_t paperId,
                                           const std::string& paperOption,
                                           MarginRecord& record) const;
    [[nodiscard]] bool GetMarginRecord(MarginRecord& record) const;
    // Micrometres.
    [[nodiscard]] bool GetPaperDimension(const std::string& option, int32_t& width,
                                         int32_t& height) const;
    [[nodiscard]] bool GetOutputPaperDimension(const std::string& option, int32_t& width,
                                               int32_t& height) const;
    // Left, bottom, right and top, micrometres.
    [[nodiscard]] bool GetImageableArea(const std::string& option, int32_t& a, int32_t& b,
                                        int32_t& c, int32_t& d) const;

private:
    [[nodiscard]] int16_t PaperIdOfOption(const std::string& option) const;
    IDeviceModelMgr* m_model; // not owned
};

// The plain functions of the render module: 0 when the PDEV or its model is absent.
int GetPaperSizeOptionA(COemPDEVUni* pdev, char* buffer32);
int GetOutputPaperSizeOptionA(COemPDEVUni* pdev, char* buffer32);
[[nodiscard]] int16_t GetDefaultPaperId(COemPDEVUni* pdev, char* name, DWORD size);
int GetSpecifiedMarginRecord(COemPDEVUni* pdev, MarginRecord* record);
int GetFormNameW(COemPDEVUni* pdev, const char* option, LPWSTR buffer32);
int GetPaperDimensionA(COemPDEVUni* pdev, const char* option, int32_t* width, int32_t* height);
int GetImageableAreaA(COemPDEVUni* pdev, const char* option, int32_t* a, int32_t* b, int32_t* c,
                      int32_t* d);
int GetOutputPaperDimensionA(COemPDEVUni* pdev, const char* option, int32_t* width,
                             int32_t* height);
[[nodiscard]] int16_t GetPaperSizeIdOf(COemPDEVUni* pdev);
[[nodiscard]] int16_t GetOutputPaperSizeIdOf(COemPDEVUni* pdev);
[[nodiscard]] int16_t FindPaperIdByDimensionOf(COemPDEVUni* pdev, int32_t width, int32_t height);
// The kind-10 object of the paper id, read by index: 0 when found, else the read status; 1 for a
// missing argument.
uint32_t FindDdPaperObject(DdFile* ddd, DdFile* cdd, uint16_t paperId,
                           std::unique_ptr<DdObject>& out);

} // namespace Qvpf
