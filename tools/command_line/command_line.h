// The command line of one command of qev or qevhost: its options, its
// operands and its help, parsed by CLI11 with one set of rules for every
// command:
//   - options may stand anywhere among the operands; "--" ends them, so an
//     operand may start with "-";
//   - "--opt VALUE" and "--opt=VALUE" mean the same, as do "-o VALUE",
//     "-oVALUE" and "-o=VALUE"; a later value replaces an earlier one; an
//     empty value is refused ("--opt=" too, whatever follows it);
//   - -h/--help prints the help on standard output (status 0), --version the
//     version;
//   - an unknown option, or an option without its value, is one line on
//     standard error, "qev: convert: unknown option '--fast' (qev help
//     convert)", and status 2.
//
// ADDING AN OPTION to a command is one line where that command lists its
// options (the Define... function at the top of its file), for example
//     line.Flag("--allow-large", options.allowLarge, "read files larger than 2 GiB");
//     line.Value("--codepage", "CP", options.codepage, "the code page of the names");
// The help, the parsing and the error lines follow from it.
#ifndef QEV_COMMAND_LINE_H
#define QEV_COMMAND_LINE_H

#include <memory>
#include <string>
#include <vector>

namespace qevcli {

// Parse's answer when the command is to run; otherwise Parse returns the exit
// status, 0 or 2, and has printed what it had to.
constexpr int kRun = -1;

// "1.0.0": the project's version, from CMake's project(VERSION).
const char* Version();

class CommandLine {
public:
    // program: "qev"; command: "convert". usage: one line per form, after
    // "program command " ("IN OUT", "IN... --to FMT [--out-dir DIR]").
    // about: what the command does, in a sentence or two.
    CommandLine(std::string program, std::string command, std::vector<std::string> usage, std::string about);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // names: "--json" or "-o,--output". The flag is set when given.
    CommandLine& Flag(const std::string& names, bool& value, const std::string& help);
    // An option with a value, named valueName in the help ("DIR").
    CommandLine& Value(const std::string& names, const std::string& valueName, std::string& value,
                       const std::string& help);
    // Everything that is not an option, in order. Without it the command
    // takes no operands.
    CommandLine& Operands(std::vector<std::string>& operands);

    // args: what follows the command's name. Returns kRun, or the exit status.
    int Parse(const std::vector<std::string>& args);

    std::string Help() const;
    // "program command: message" on standard error; returns 2.
    int UsageError(const std::string& message) const;

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

// A program made of commands, "program COMMAND [ARGS]", as qev and qevhost
// are. Besides its commands it answers --help (the list of commands),
// "help COMMAND" (that command's --help) and --version.
struct Command {
    const char* name;
    const char* about;  // one line in the program's help
    int (*run)(const std::vector<std::string>& args);  // args: what follows the name
};

// otherwise, if given, runs when the first argument names no command and is
// no option; it returns the exit status, or kRun for "unknown command".
int RunProgram(const std::string& program, const std::string& about, const std::vector<Command>& commands,
               const std::vector<std::string>& args,
               int (*otherwise)(const std::vector<std::string>& args) = nullptr);

}  // namespace qevcli

#endif
