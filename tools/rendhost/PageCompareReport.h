// rendhost's comparison of the sample document's printed pages with their reference pictures.
#pragma once

#include <filesystem>

namespace QvRendhost {

// For each page-N.png of `printed` (the interpreter's pages at dpi), its reference
// page-N-reference.png of `pages` beside it and their difference written as page-N-compare.png in
// `pages`, with one line per page: mean grey difference, share of pixels off by more than 16 levels
// and the largest ink-box offset of the page's objects. 0 when every page was compared, 1
// otherwise.
int ComparePrintedPages(const std::filesystem::path& pages, const std::filesystem::path& printed,
                        int dpi);

} // namespace QvRendhost
