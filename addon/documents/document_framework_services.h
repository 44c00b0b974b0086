// The statement that writes a posted journal entry's number into a stored document header.
#pragma once

#include <string>

// UPDATE of U_GLDocNum of the header with the document number, in the server type's dialect;
// both values enter as quoted literals.
std::string KXGLDocNumUpdateSql(int serverType, const std::string& glDocNum,
                                const std::string& docNum);
