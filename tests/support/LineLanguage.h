// Whether a line of the programs' messages is wholly in one language. Quoted
// text (a file's path, a literal of a format) is no word of either; nor are
// the programs' names, their options, the usage's placeholders and the
// formats' names, which stand in both languages.
#pragma once

#include <string>

namespace testing_support {

// Nothing but ASCII outside "..." quotes.
bool IsWhollyEnglish(const std::wstring &line);
// Japanese, and no word in Latin letters outside 「...」 and "..." quotes
// but the names that both languages use.
bool IsWhollyJapanese(const std::wstring &line);

}  // namespace testing_support
