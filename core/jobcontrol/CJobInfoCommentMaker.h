// The job-information comment block of PostScript headers: the job's language, type, copies,
// sides, colour, pages per sheet, booklet and finishing in the device's words, and on request an
// extended set with the page order, finishing positions, orientation and binding margin.
#pragma once

#include <string>
#include <string_view>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// "@PJL COMMENT QVJOBINFO key=value" lines between VERSION, BEGIN and END; nothing for PCL XL and
// RDK. A setting that cannot be read leaves its own line out.
class CJobInfoCommentMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;

private:
    void WriteJobInfoComment(std::string& out, std::string_view key, std::string_view value) const;
    void WriteCopies(std::string& out) const;
    void WriteBookletType(std::string& out) const;
    void WriteExtended(std::string& out) const;
    void WriteNupOrder(std::string& out) const;
    void WriteOrientation(std::string& out) const;
    void WriteBindMargin(std::string& out) const;
    // "Portrait" or "Landscape" for the sheet the pages are laid out on; empty when `Orientation`
    // or `MultipleUp` does not read.
    [[nodiscard]] std::string SheetOrientation() const;
};

} // namespace Qvpf
