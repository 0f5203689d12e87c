"""libzentu-runtime.so exports its public interface and nothing else.

    exports_test.py LIBRARY INCLUDE_DIR

The C functions must be exactly those zentu/runtime.h declares; every C++
symbol must belong to the public classes and functions of zentu/client.h and
the automation headers it includes. Reads the dynamic symbol table with nm -D.
"""

import re
import subprocess
import sys
import unittest

LIBRARY, INCLUDE_DIR = sys.argv[1], sys.argv[2]

# Demangled prefixes of the C++ declarations the public headers export.
PUBLIC_CXX = (
    "zentu::client::",
    "zentu::automation::Variant::",
    "zentu::automation::SafeArray::",
    "zentu::automation::utf8ToUtf16(",
    "zentu::automation::utf16ToUtf8(",
    "zentu::automation::formatGuid(",
    "zentu::automation::parseGuid(",
    "zentu::automation::operator==(zentu::automation::GUID const&, zentu::automation::GUID const&)",
    "zentu::automation::IID_IUnknown",
    "zentu::automation::IID_IDispatch",
    "zentu::automation::IID_IClassFactory",
)
SPECIAL = ("typeinfo name for ", "typeinfo for ", "vtable for ")


def exported(demangle):
    """Defined dynamic symbols of the library: {name: nm type letter}."""
    args = ["nm", "-D", "--defined-only"] + (["-C"] if demangle else []) + [LIBRARY]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    symbols = {}
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3:
            symbols[parts[2]] = parts[1]
    return symbols


def declared_c_functions():
    with open(INCLUDE_DIR + "/zentu/runtime.h", encoding="utf-8") as f:
        return set(re.findall(r"^ZENTU_EXPORT [^(]*?\b(zentu_\w+)\(", f.read(), re.M))


class RuntimeExports(unittest.TestCase):
    def test_c_functions_are_exactly_the_header(self):
        declared = declared_c_functions()
        self.assertGreater(len(declared), 20)
        c_symbols = {name for name in exported(demangle=False) if not name.startswith("_Z")}
        self.assertEqual(c_symbols, declared)

    def test_cxx_symbols_are_public_declarations(self):
        leaked = []
        for name in exported(demangle=True):
            if name.startswith("zentu_"):
                continue  # the C functions, checked above
            bare = name.replace("[abi:cxx11]", "")
            for prefix in SPECIAL:
                if bare.startswith(prefix):
                    bare = bare[len(prefix):]
            if not bare.startswith(PUBLIC_CXX):
                leaked.append(name)
        self.assertEqual(leaked, [])

    def test_client_helper_and_variants_are_there(self):
        names = exported(demangle=True)
        for wanted in ("zentu::client::create(std::basic_string_view<char, std::char_traits<char> >)",
                       "zentu::automation::Variant::~Variant()",
                       "typeinfo for zentu::client::Error"):
            self.assertIn(wanted, names)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
