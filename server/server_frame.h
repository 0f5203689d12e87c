// What makes a library an automation server: one class factory per entry of
// its class table, the factory hand-out, the unload check and registration.
// A server library provides classTable() and compiles entry_points.cpp.
#pragma once
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/dispatch_object.h"
#include "server/class_ids.h"

namespace zentu::server {

using automation::HRESULT;

struct ClassEntry {
    const classid::ClassIdentity* identity;
    automation::DispatchObject* (*create)();  // a new object holding one reference
};

template <class T>
automation::DispatchObject* construct() {
    return new T;
}

// The classes of this library; defined once per server library.
std::span<const ClassEntry> classTable();

// The factory of clsid as interface iid; CLASS_E_CLASSNOTAVAILABLE when absent.
HRESULT getClassObject(std::span<const ClassEntry> table, const automation::CLSID& clsid,
                       const automation::IID& iid, void** out);

// Registry entries of the classes: (key, default value) pairs, written for each class:
//   HKCR\<ProgID> = ProgID;  HKCR\<ProgID>\CLSID = {clsid};  HKCR\CLSID\{clsid} = ProgID;
//   HKCR\CLSID\{clsid}\ProgID = ProgID;  HKCR\CLSID\{clsid}\InProcServer32 = libraryPath.
std::vector<std::pair<std::string, std::string>> registrationEntries(std::span<const ClassEntry> table,
                                                                     const std::string& libraryPath);

HRESULT registerClasses(std::span<const ClassEntry> table, const std::string& libraryPath);
HRESULT unregisterClasses(std::span<const ClassEntry> table, const std::string& libraryPath);

// Absolute path of the shared library that holds address.
std::string libraryPathOf(const void* address);

}  // namespace zentu::server
