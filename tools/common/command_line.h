// The command-line conventions every Zentu program shares: --help and
// --version on standard output with exit status 0, and bad arguments reported
// on standard error, naming the value, with exit status 2. Nothing here needs
// a display, so the desktop tools answer before they create their application.
#pragma once
#include <string>
#include <string_view>

namespace zentu::cli {

inline constexpr int kUsageStatus = 2;

struct Program {
  std::string_view name;  // as the user types it: "zentu-db"
  std::string_view help;  // the whole --help text, ending in a newline
};

// The version of this build of Zentu ("0.1.0").
std::string_view version();

bool isHelpOption(std::string_view arg);     // --help, -h
bool isVersionOption(std::string_view arg);  // --version

// Prints the help text or "NAME VERSION" to standard output and exits 0.
[[noreturn]] void showHelp(const Program& program);
[[noreturn]] void showVersion(const Program& program);

// Answers --help or --version when one of them stands among the arguments
// before a "--" (the first one found wins); returns otherwise.
void answerHelpAndVersion(const Program& program, int argc, char** argv);

// "NAME: MESSAGE" and a pointer to --help on standard error; exit status 2.
[[noreturn]] void usageError(const Program& program, const std::string& message);

// The argument quoted for a message: 'text' (control characters shown as '?').
std::string quoted(std::string_view text);

// A whole decimal number from min to max; any other text is a usage error that
// names `what` and the text given.
long long wholeNumber(const Program& program, std::string_view what, const char* text, long long min,
                      long long max);

// Positional argument argv[index] as a whole number from min to max, or
// fallback when the program was given fewer arguments.
long long positionalNumber(const Program& program, int argc, char** argv, int index, std::string_view what,
                           long long min, long long max, long long fallback);

// A usage error naming the first argument past the first `count`.
void expectAtMost(const Program& program, int argc, char** argv, int count);

// The value after option argv[i]; a usage error when there is none. Advances i.
const char* optionValue(const Program& program, int argc, char** argv, int& i);

}  // namespace zentu::cli
