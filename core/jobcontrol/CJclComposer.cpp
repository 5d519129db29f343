// The job-control composer: which makers run, in which order and how, for each job language.
#include "core/jobcontrol/CJclComposer.h"

#include <span>

#include "core/jobcontrol/internal/ComposerTables.h"
#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {
namespace {

using namespace ComposerTables;

int32_t PdlKindOf(IDeviceModelMgr* model)
{
    std::string kind;
    if (model == nullptr || model->GetCurrentOptionString("PDLKind", kind) != S_OK)
        return kPdlPostScript;
    if (kind == "PCL")
        return kPdlPclXl;
    if (kind == "RDK")
        return kPdlRdk;
    return kPdlPostScript;
}

// Each maker lives for its own run only and never sees the others' text.
void RunRows(std::span<const Row> rows, IDeviceModelMgr* model, const JobInfoBlock* jobInfo,
             int32_t mode, int32_t pdlKind, int32_t* sheetCount, std::string& out)
{
    for (const Row& row : rows) {
        if (row.make == nullptr || (row.languages & (1u << pdlKind)) == 0)
            continue;
        const std::unique_ptr<CJclCommandMaker> maker = row.make(model, jobInfo);
        switch (row.form) {
        case ERunForm::Run:
            out += maker->Run(mode, pdlKind);
            break;
        case ERunForm::Plain:
            out += maker->RunPlain(mode);
            break;
        case ERunForm::WithSheetCount:
            out += maker->RunWithSheetCount(mode, pdlKind, sheetCount);
            break;
        }
    }
}

} // namespace

CJclComposer::CJclComposer(IDeviceModelMgr* model, const JobInfoBlock* jobInfo, int32_t& sheetCount)
    : CJclMakerBase(model, jobInfo), m_mode(kJclModePjl), m_pdlKind(PdlKindOf(model)),
      m_sheetCount(&sheetCount)
{}

bool CJclComposer::MakeJclHeader(std::string& out)
{
    if (m_mode == 0)
        return true;
    // Makers ask the constraint states whether their features are in use; they are rebuilt for
    // the settings as they are now.
    if (Model() != nullptr)
        (void)Model()->CreateCstHandler();
    auto run = [&](std::span<const Row> rows) {
        RunRows(rows, Model(), JobInfo(), m_mode, m_pdlKind, m_sheetCount, out);
    };
    run(kOpening);
    run(m_pdlKind == kPdlPostScript ? std::span<const Row>(kPostScriptList)
                                    : std::span<const Row>(kLongList));
    run(kClosing);
    return true;
}

bool CJclComposer::MakeJclTrailer(std::string& out)
{
    if (m_mode == 0)
        return true;
    RunRows(kTrailer, Model(), JobInfo(), m_mode, m_pdlKind, m_sheetCount, out);
    return true;
}

} // namespace Qvpf
