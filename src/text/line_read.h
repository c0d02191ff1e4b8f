// Reading one line of a formatted record: the characters of the line fill the destinations of
// a layout's fields.
#pragma once

#include <string_view>
#include <vector>

#include "text/layout.h"
#include "text/word.h"

namespace cat::layout {

// Fills destinations from the data of one line (the bytes before the first CR or LF).
// Each field of the layout takes the next destination word. Returns 0, or st::kIntOverflow or
// st::kIntChar for an integer field, st::kLogical for a logical field that reads as neither.
Word fill(const Layout& layout, std::string_view data, const std::vector<Word*>& dests);

}  // namespace cat::layout
