/*
 * getClassObject builds one ClassFactory per class-table entry on its first call, then hands out
 * the factory whose identity's CLSID matches. A factory creates an object through its entry's
 * create function, hands out the requested interface and drops the creation reference. Factories
 * are owned by a static vector, so their own reference counts are fixed, and only LockServer
 * changes whether the library may unload. registrationEntries turns the same table into registry
 * key and value pairs.
 */
#include "server/server_frame.h"

#include <memory>
#include <new>

#include "platform/automation/object_count.h"

namespace zentu::server {

using namespace automation;

namespace {

// Factories live as long as the library; their references do not keep it
// loaded, only LockServer does.
class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(const ClassEntry& entry) : entry_(entry) {}

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // AddRef and Release keep no count and nothing is ever deleted through them, because the
    // static vector owns the factory.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Aggregation is refused, so any outer object gets CLASS_E_NOAGGREGATION.
        if (outer) return CLASS_E_NOAGGREGATION;
        DispatchObject* object = nullptr;
        // Exceptions from a constructor become HRESULTs, so none crosses the interface.
        try {
            object = entry_.create();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
        // A create that returns null is reported as out of memory.
        if (!object) return E_OUTOFMEMORY;
        // On success QueryInterface takes the count from one to two, and the Release below leaves
        // the caller holding the one that remains.
        HRESULT hr = object->QueryInterface(iid, out);
        object->Release();  // the interface handed out holds the object now, or nothing does
        return hr;
    }

    HRESULT LockServer(bool lock) override {
        if (lock) lockServer();
        else unlockServer();
        return S_OK;
    }

private:
    ClassEntry entry_;
};

}  // namespace

HRESULT getClassObject(std::span<const ClassEntry> table, const CLSID& clsid, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // One factory per class, made once while the library is loaded.
    static const std::vector<std::unique_ptr<ClassFactory>> factories = [&] {
        std::vector<std::unique_ptr<ClassFactory>> v;
        for (const ClassEntry& e : table) v.push_back(std::make_unique<ClassFactory>(e));
        return v;
    }();
    // A linear search in table order, so the first entry with a given CLSID wins.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].identity->clsid == clsid) return factories[i]->QueryInterface(iid, out);
    // Also returned for every CLSID when the table is empty.
    return CLASS_E_CLASSNOTAVAILABLE;
}

std::vector<std::pair<std::string, std::string>> registrationEntries(std::span<const ClassEntry> table,
                                                                     const std::string& libraryPath) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const ClassEntry& e : table) {
        const std::string progId = e.identity->progId;
        const std::string clsid = formatGuid(e.identity->clsid);
        // Each class's parent key comes before its subkeys, so unregisterClasses, walking the list
        // backwards, removes subkeys first.
        entries.emplace_back("HKCR\\" + progId, progId);
        entries.emplace_back("HKCR\\" + progId + "\\CLSID", clsid);
        entries.emplace_back("HKCR\\CLSID\\" + clsid, progId);
        entries.emplace_back("HKCR\\CLSID\\" + clsid + "\\ProgID", progId);
        entries.emplace_back("HKCR\\CLSID\\" + clsid + "\\InProcServer32", libraryPath);
    }
    return entries;
}

}  // namespace zentu::server
