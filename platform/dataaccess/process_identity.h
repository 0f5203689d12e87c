// Who holds a run lock, as far as this machine can tell: the machine's name and
// the process's number. One file per platform behind it.
#pragma once
#include <string>

namespace zentu::dataaccess {

// "host:pid" of the calling process.
std::string currentProcessIdentity();

// True only when `identity` names a process of this machine that no longer
// exists. Anything else (another machine, a text of another form, a process
// that lives or that this one may not look at) is false.
bool processIsGone(const std::string& identity);

}  // namespace zentu::dataaccess
