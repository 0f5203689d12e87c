/*
 * Shared command-line helpers for the tools. Help and version flags are answered before any other
 * parsing, and a malformed argument ends the process through usageError with a message that names
 * the program. Numbers are parsed strictly, and each helper either returns a valid value or does
 * not return.
 */
#include "tools/common/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zentu::cli {

std::string_view version() { return ZENTU_VERSION; }

bool isHelpOption(std::string_view arg) { return arg == "--help" || arg == "-h"; }

bool isVersionOption(std::string_view arg) { return arg == "--version"; }

// Exits with status 0 after printing, so callers never see a return.
void showHelp(const Program& program) {
  std::fwrite(program.help.data(), 1, program.help.size(), stdout);
  std::fflush(stdout);
  std::exit(0);
}

void showVersion(const Program& program) {
  std::printf("%.*s %.*s\n", int(program.name.size()), program.name.data(), int(version().size()),
              version().data());
  std::fflush(stdout);
  std::exit(0);
}

void answerHelpAndVersion(const Program& program, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Arguments after "--" are operands, so "-- --help" prints no help. The first help or version
    // flag found wins, because both exit.
    if (arg == "--") return;
    if (isHelpOption(arg)) showHelp(program);
    if (isVersionOption(arg)) showVersion(program);
  }
}

void usageError(const Program& program, const std::string& message) {
  std::fprintf(stderr, "%.*s: %s\nTry '%.*s --help' for more information.\n", int(program.name.size()),
               program.name.data(), message.c_str(), int(program.name.size()), program.name.data());
  std::exit(kUsageStatus);
}

std::string quoted(std::string_view text) {
  std::string out = "'";
  // Control characters and DEL print as '?', which keeps a stray byte out of the terminal.
  for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  return out + "'";
}

long long wholeNumber(const Program& program, std::string_view what, const char* text, long long min,
                      long long max) {
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text, &end, 10);
  // strtoll skips leading blanks and accepts a sign; a number here is digits only.
  bool digits = *text != '\0' && (std::strchr("+-0123456789", *text) != nullptr);
  if (!digits || end == text || *end != '\0' || errno == ERANGE || value < min || value > max)
    usageError(program, std::string(what) + " expects a whole number from " + std::to_string(min) + " to " +
                            std::to_string(max) + ", got " + quoted(text));
  return value;
}

long long positionalNumber(const Program& program, int argc, char** argv, int index, std::string_view what,
                           long long min, long long max, long long fallback) {
  return index < argc ? wholeNumber(program, what, argv[index], min, max) : fallback;
}

void expectAtMost(const Program& program, int argc, char** argv, int count) {
  // argc counts the program name, so with count 2 and three arguments, argv[3] is the one named.
  if (argc - 1 > count) usageError(program, "unexpected argument " + quoted(argv[count + 1]));
}

const char* optionValue(const Program& program, int argc, char** argv, int& i) {
  if (i + 1 >= argc) usageError(program, std::string("option ") + quoted(argv[i]) + " needs a value");
  // Advances i past the value, so the caller's loop goes on with the next option.
  return argv[++i];
}

}  // namespace zentu::cli
