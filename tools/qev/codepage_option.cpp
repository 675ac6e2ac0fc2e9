// --codepage: the code page QEV names are in, for every command that reads
// or writes names.
#include "name_text.h"
#include "qev_commands.h"

namespace qevtool {

std::string UseCodePageOption(const std::string& codepage) {
    if (codepage.empty() || qevmodel::UseNameCodePage(codepage)) return "";
    return "--codepage " + codepage + ": not a code page this system converts (e.g. 932, 1251, 1252)";
}

}  // namespace qevtool
