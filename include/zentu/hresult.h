// 32-bit result codes of the automation layer, with their conventional values.
#pragma once
#include <cstdint>

namespace zentu::automation {

using HRESULT = int32_t;

// Reinterprets the unsigned bit pattern as signed, so every code with the top bit set becomes
// negative: 0x80004005 gives -2147467259.
constexpr HRESULT hresult(uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
// A success code too, since it is not negative, so callers that test succeeded() treat it like
// S_OK.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = hresult(0x80004002u);
constexpr HRESULT E_POINTER = hresult(0x80004003u);
constexpr HRESULT E_FAIL = hresult(0x80004005u);
constexpr HRESULT E_INVALIDARG = hresult(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000Eu);
constexpr HRESULT CLASS_E_NOAGGREGATION = hresult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresult(0x80040154u);
constexpr HRESULT REGDB_E_READREGDB = hresult(0x80040150u);
constexpr HRESULT REGDB_E_WRITEREGDB = hresult(0x80040151u);
constexpr HRESULT CO_E_DLLNOTFOUND = hresult(0x8004F003u);
constexpr HRESULT CO_E_ERRORINDLL = hresult(0x800401F9u);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = hresult(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = hresult(0x80020006u);
constexpr HRESULT DISP_E_EXCEPTION = hresult(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = hresult(0x8002000Au);
constexpr HRESULT DISP_E_BADVARTYPE = hresult(0x80020008u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult(0x8002000Eu);
constexpr HRESULT DISP_E_BADINDEX = hresult(0x8002000Bu);
// Raised by the automation runtime for writes to a read-only property and reads
// of a write-only one.
constexpr HRESULT E_PROPERTY_READONLY = hresult(0x800A017Fu);
constexpr HRESULT E_PROPERTY_WRITEONLY = hresult(0x800A018Au);

// Success is judged by the sign bit alone: S_OK and S_FALSE succeed, and each constant above built
// from 0x8... fails.
constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool failed(HRESULT hr) { return hr < 0; }

}  // namespace zentu::automation
