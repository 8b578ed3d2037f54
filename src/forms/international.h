// The number separators of the user's international settings, which string
// conversion (AnsiString::ToDouble) and number pictures (FormatFloat) use:
// '.' and ',' until the application reads the locale's.
#pragma once

namespace zolt {

extern char DecimalSeparator;
extern char ThousandsSeparator;

// Sets the two separators from the numeric settings of a locale (the user's
// for ""), without changing the program's locale. A separator the locale does
// not give as one ASCII character keeps its default ('.' or ','); when the two
// would come out the same, the thousands separator is the other of '.' and ','.
void LoadInternationalSeparators(const char* localeName = "");

}  // namespace zolt
