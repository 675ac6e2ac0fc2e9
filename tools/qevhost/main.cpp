// qevhost: a stand-in for the modelling host. Loads a QEV plug-in, runs it on
// an in-memory model with its file dialog answered from the command line, and
// prints one JSON report (see host_command_line.cpp for the commands).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host_command_line.h"
#include "host_commands.h"
#include "terminal_text.h"

int main(int argc, char** argv) {
    try {
        return qevhost::RunCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qevhost: %s\n", qevmodel::TerminalText(e.what()).c_str());
        return qevhost::kHostError;
    }
}
