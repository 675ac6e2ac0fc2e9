/*
 * Builds the command line of each command on CLI11 and runs a program made of commands. A
 * CommandLine gathers flags, valued options and operands into its Parser, which keeps the help
 * lines and every name of every option with a value. Parse rewrites the "NAME=VALUE" forms, hands
 * the arguments to CLI11 in reverse, and turns leftovers, empty values and stray operands into
 * one-line errors with status 2. Help and --version go to standard output, with status 0 unless
 * the flush fails. RunProgram picks a command by the first argument, answers the program-wide
 * --help, --version and "help COMMAND" itself, and passes the rest on.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>

#include "qev_version.h"
#include "terminal_text.h"

namespace qevcli {

namespace {

// One line of the help's option list.
struct OptionHelp {
    std::string left;  // "-o, --output FILE"
    std::string help;
};

// Puts a space after each comma, so "-o,--output" is shown as "-o, --output"; other characters are
// copied as they are.
std::string ShownNames(const std::string& names) {
    std::string shown;
    for (char c : names) shown += c == ',' ? std::string(", ") : std::string(1, c);
    return shown;
}

// Pads every left column to the widest one plus two spaces, behind a two-space indent. With "-h,
// --help" (10) and "--version" (9), the help texts start after 2 and 3 spaces of padding.
std::string AlignedList(const std::vector<OptionHelp>& lines) {
    size_t width = 0;
    for (const OptionHelp& line : lines) width = std::max(width, line.left.size());
    std::string text;
    for (const OptionHelp& line : lines)
        text += "  " + line.left + std::string(width - line.left.size() + 2, ' ') + line.help + "\n";
    return text;
}

// Writes the bytes unformatted; a failed write shows up in the fflush status that callers check
// afterwards.
void PrintOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

const char* Version() { return QEV_VERSION; }

// Holds everything between the definition calls and Parse; the Flag, Value and Operands calls fill
// it, and Parse reads it.
struct CommandLine::Parser {
    std::string program;
    std::string command;
    std::vector<std::string> usage;
    std::string about;
    CLI::App app;
    std::vector<OptionHelp> options;
    bool help = false;
    bool version = false;
    // When false, Parse registers its own operand catcher so that operands can be refused in this
    // tool's words.
    bool takesOperands = false;
    // Pairs each CLI11 option with the string it fills, so Parse can refuse an option that was
    // given with an empty value.
    std::vector<std::pair<CLI::Option*, const std::string*>> values;
    std::vector<std::string> valueNames;  // every name of every option with a value: "-o", "--to"
    std::vector<std::string> strayOperands;  // when the command takes none
};

CommandLine::CommandLine(std::string program, std::string command, std::vector<std::string> usage, std::string about)
    : parser_(new Parser) {
    Parser& p = *parser_;
    p.program = std::move(program);
    p.command = std::move(command);
    p.usage = std::move(usage);
    p.about = std::move(about);
    p.app.set_help_flag();  // ours below: the help is written here, in our layout
    p.app.allow_extras();   // unknown options are reported by Parse, in our words
    // These two are not added to options; Help appends their lines after all the others.
    p.app.add_flag("-h,--help", p.help);
    p.app.add_flag("--version", p.version);
}

CommandLine::~CommandLine() = default;

CommandLine& CommandLine::Flag(const std::string& names, bool& value, const std::string& help) {
    parser_->app.add_flag(names, value);
    parser_->options.push_back({ShownNames(names), help});
    return *this;
}

CommandLine& CommandLine::Value(const std::string& names, const std::string& valueName, std::string& value,
                                const std::string& help) {
    // TakeLast keeps the last value in command-line order, because Parse hands CLI11 the arguments
    // reversed and CLI11 reads them from the back.
    CLI::Option* option = parser_->app.add_option(names, value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    parser_->values.push_back({option, &value});
    // Splits the names at commas, the piece after the last comma included: "-o,--output" gives
    // "-o" and "--output". comma is clamped to the size, so start reaches size + 1 and the loop
    // ends.
    for (size_t start = 0; start <= names.size();) {
        const size_t comma = std::min(names.find(',', start), names.size());
        parser_->valueNames.push_back(names.substr(start, comma - start));
        start = comma + 1;
    }
    // The shown names plus the value name, as in "-o, --output FILE".
    parser_->options.push_back({ShownNames(names) + " " + valueName, help});
    return *this;
}

CommandLine& CommandLine::Operands(std::vector<std::string>& operands) {
    parser_->app.add_option("operands", operands);
    parser_->takesOperands = true;
    return *this;
}

// The first usage line starts with "usage: " and the rest are indented to line up under it. For
// qev, convert and "[OPTIONS] IN OUT" the first line is "usage: qev convert [OPTIONS] IN OUT"; an
// empty entry shows only program and command.
std::string CommandLine::Help() const {
    const Parser& p = *parser_;
    std::string text;
    for (size_t i = 0; i < p.usage.size(); ++i)
        text += (i == 0 ? "usage: " : "       ") + p.program + " " + p.command +
                (p.usage[i].empty() ? "" : " " + p.usage[i]) + "\n";
    text += "\n" + p.about + "\n\noptions:\n";
    std::vector<OptionHelp> lines = p.options;
    lines.push_back({"-h, --help", "show this help"});
    lines.push_back({"--version", "show the version of " + p.program});
    text += AlignedList(lines);
    text += "\n\"--\" ends the options: what follows is a file, even if it starts with \"-\".\n";
    return text;
}

// stdout is flushed first, so that output already written comes before the error line when both go
// to one terminal.
int CommandLine::UsageError(const std::string& message) const {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: %s\n", parser_->program.c_str(), parser_->command.c_str(),
                 qevmodel::TerminalText(message).c_str());
    return 2;
}

int CommandLine::Parse(const std::vector<std::string>& args) {
    Parser& p = *parser_;
    // Without Operands, stray arguments are collected here and refused after parsing.
    if (!p.takesOperands) p.app.add_option("operands", p.strayOperands);
    // "NAME=VALUE" means "NAME VALUE" for every option with a value, short
    // ones too (CLI11 would read "-o=x" as "=x"); "NAME=" is that option
    // without its value wherever it stands (CLI11 would take the next
    // argument as the value, and "-o=" would make a file named "=").
    std::vector<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Everything from "--" on is passed unchanged, "--" included, so that CLI11 itself ends
        // the options there.
        if (arg == "--") {
            given.insert(given.end(), args.begin() + long(i), args.end());
            break;
        }
        const size_t equals = arg.find('=');
        const std::string name = equals == std::string::npos ? "" : arg.substr(0, equals);
        // Only text before the first '=' that is at least two characters, starts with '-' and is a
        // registered value name gets rewritten. Anything else, such as an operand "a=b" or a flag
        // written "--json=x", passes unchanged.
        if (name.size() < 2 || name[0] != '-' || std::count(p.valueNames.begin(), p.valueNames.end(), name) == 0) {
            given.push_back(arg);
        } else if (equals + 1 == arg.size()) {
            return UsageError(name + " needs a value");
        } else {
            // "--to=glb" stays as it is, because CLI11 reads that form itself; "-o=x" becomes
            // "-ox".
            given.push_back(name[1] == '-' ? arg : name + arg.substr(equals + 1));  // "-oVALUE" for a short one
        }
    }
    // CLI11's vector overload reads the arguments from the back, so they are handed to it
    // reversed.
    std::vector<std::string> reversed(given.rbegin(), given.rend());  // CLI11 takes them last first
    try {
        p.app.parse(reversed);
    } catch (const CLI::ParseError&) {
        // With extras allowed and every value taken as text, what is left
        // is an option at the end without its value ("--to", "--to=").
        if (!args.empty() && args.back().size() > 1 && args.back()[0] == '-')
            return UsageError(args.back().substr(0, args.back().find('=')) + " needs a value");
        return UsageError("the command line is not understood (" + p.program + " help " + p.command + ")");
    }
    // Help is checked before version, before unknown options and before stray operands, so
    // "--help" wins over any of these.
    if (p.help) {
        PrintOut(Help());
        // Status 2 when standard output cannot be flushed, for example when it is closed.
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (p.version) {
        PrintOut(p.program + " " + Version() + "\n");
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    // A lone "-" is not reported as an option; any longer text starting with '-' is.
    for (const std::string& extra : p.app.remaining()) {
        // CLI11 keeps the "--" that ended the options among the extras.
        if (extra != "--" && extra.size() > 1 && extra[0] == '-')
            return UsageError("unknown option '" + extra + "' (" + p.program + " help " + p.command + ")");
    }
    // count() above zero means the option appeared; an empty string from "--to ''" is refused
    // here.
    for (const auto& value : p.values) {
        if (value.first->count() > 0 && value.second->empty()) return UsageError(value.first->get_name() + " needs a value");
    }
    // Only the first stray operand is named.
    if (!p.strayOperands.empty()) return UsageError("takes no file or other operand, not '" + p.strayOperands[0] + "'");
    return kRun;
}

namespace {

// The same line as UsageError, without the command's name.
int ProgramUsageError(const std::string& program, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program.c_str(), qevmodel::TerminalText(message).c_str());
    return 2;
}

// The command names joined by ", ", as in "convert, check".
std::string CommandNames(const std::vector<Command>& commands) {
    std::string names;
    for (const Command& command : commands) names += (names.empty() ? "" : ", ") + std::string(command.name);
    return names;
}

// Builds the program-wide help, one aligned line per command, in the order the commands are
// listed.
std::string ProgramHelp(const std::string& program, const std::string& about, const std::vector<Command>& commands) {
    std::vector<OptionHelp> lines;
    for (const Command& command : commands) lines.push_back({command.name, command.about});
    return "usage: " + program + " COMMAND [OPTIONS] [FILE...]\n\n" + about + "\n\ncommands:\n" + AlignedList(lines) +
           "\n\"" + program + " help COMMAND\" or \"" + program + " COMMAND --help\" shows a command's options;\n\"" +
           program + " --version\" its version.\n";
}

// Searches in order and returns the first command with that name, or nullptr when there is none.
const Command* FindCommand(const std::vector<Command>& commands, const std::string& name) {
    for (const Command& command : commands)
        if (name == command.name) return &command;
    return nullptr;
}

}  // namespace

int RunProgram(const std::string& program, const std::string& about, const std::vector<Command>& commands,
               const std::vector<std::string>& args, int (*otherwise)(const std::vector<std::string>& args)) {
    // Appended to the program's errors, as in " (convert, check; qev --help)".
    const std::string hint = " (" + CommandNames(commands) + "; " + program + " --help)";
    if (args.empty()) return ProgramUsageError(program, "no command given" + hint);
    const std::string& first = args[0];
    if (first == "--version" && args.size() == 1) {
        PrintOut(program + " " + Version() + "\n");
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    // "help" on its own is answered here, so the "help" branch below always has an args[1].
    if ((first == "--help" || first == "-h" || first == "help") && args.size() == 1) {
        PrintOut(ProgramHelp(program, about, commands));
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    // A program option with anything after it is refused, not handed to a command.
    if ((first == "--version" || first == "--help" || first == "-h") && args.size() > 1)
        return ProgramUsageError(program, first + " takes nothing after it" + hint);
    if (first == "help") {
        const Command* command = FindCommand(commands, args[1]);
        if (!command) return ProgramUsageError(program, "help: unknown command '" + args[1] + "'" + hint);
        // Checked after the name, so an unknown command is reported before the count of arguments.
        if (args.size() > 2) return ProgramUsageError(program, "help: one command at a time");
        // The command parses a lone "--help", prints its help and returns 0.
        return command->run({"--help"});
    }
    if (first.size() > 1 && first[0] == '-') return ProgramUsageError(program, "unknown option '" + first + "'" + hint);
    const Command* command = FindCommand(commands, first);
    // otherwise runs only when no command matched; kRun from it falls through to the
    // unknown-command error.
    if (!command && otherwise) {
        const int status = otherwise(args);
        if (status != kRun) return status;
    }
    if (!command) return ProgramUsageError(program, "unknown command '" + first + "'" + hint);
    // The command gets only what follows its name.
    return command->run(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace qevcli
