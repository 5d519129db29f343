// rendhost's list of the document events of the sample document and the answers of its escapes.
#pragma once

#include <cstddef>
#include <string_view>

namespace QvRendhost {

// Sets a user-interface handler for the printer that asks for every event and handles each.
void TakeDocumentEvents(std::u16string_view printer);
// Lists each event delivered since, with its answer; an escape with what the renderer answered.
void ShowDocumentEvents(size_t width);

} // namespace QvRendhost
