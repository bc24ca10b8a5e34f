// line2solid as a function: the converter's whole run on its arguments, so
// that the program's entry points (main.cpp) and the tests share it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"  // ConvertStep

// Runs line2solid on argv (UTF-8, the program's name first): reads the
// exchange file, converts, writes the answer and prints its messages on
// standard error. Returns the exit status: 0 written, 1 no line, 2 bad
// arguments or input, 3 the answer could not be made or saved. step, when
// given, is called before each step of the conversion (as
// SaveConvertedAnswer calls it).
int Line2Solid(const std::vector<std::string>& argv,
               const std::function<void(ConvertStep)>& step = nullptr);
