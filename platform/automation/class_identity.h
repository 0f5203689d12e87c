// What names a creatable class to clients and registries: its ProgID, class
// identifier and dispatch interface identifier. Each module declares its own
// classes' identities next to them (MODULE/class_ids.h).
#pragma once
#include "zentu/guid.h"

namespace zentu::classid {

using automation::CLSID;
using automation::IID;

struct ClassIdentity {
    const char* progId;
    CLSID clsid;
    IID iid;  // the class's dispatch interface
};

}  // namespace zentu::classid
