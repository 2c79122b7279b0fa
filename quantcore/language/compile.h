#pragma once
// The compile entry points of the formula engine.

#include <string>

class CFormula;

// Compiles the record's source into its code and fills its derived tables.
// Returns the error code (0 on success, texts by get_ErrorByErrCode). On
// return lineStart and stopPosition give the GBK byte range to select for the
// error, errorLine its 0-based line (0 when there was no error).
int complieFormula(CFormula* formula, int& lineStart, int& stopPosition, int& errorLine);

// The source with built-in names turned into their Chinese names, or back.
std::wstring translateFormula(const std::wstring& source, bool toChinese);
