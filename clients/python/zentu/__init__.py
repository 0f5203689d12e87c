"""Late-bound client of Zentu automation objects, over the component runtime.

    import zentu
    dt = zentu.CreateObject("Zentu.DateTime")
    dt.Year = 2026            # properties read and write as attributes
    print(dt.Year)            # 26
    ok = dev.ReadAddDel(1, 1, add := zentu.Ref(), dele := zentu.Ref())
    print(add.value)          # by-reference arguments hold the result after the call

The runtime library is ZENTU_RUNTIME (a path to libzentu-runtime.so) when set,
else libzentu-runtime.so from the system library path. A failing call raises
AutomationError with the result code in .hresult. Standard library only.
"""

import ctypes
import ctypes.util
import os

__all__ = ["CreateObject", "Ref", "AutomationError", "Dispatch", "FreeUnusedLibraries"]

_METHOD, _PROPERTYGET, _PROPERTYPUT = 1, 2, 4
_VT_EMPTY, _VT_NULL, _VT_I2, _VT_I4, _VT_R8 = 0, 1, 2, 3, 5
_VT_BSTR, _VT_DISPATCH, _VT_BOOL, _VT_VARIANT, _VT_UI2, _VT_UI4 = 8, 9, 11, 12, 18, 19
_VT_ARRAY = 0x2000
_MEMBER_PROPERTY = 1


class AutomationError(Exception):
    """A call failed; hresult holds the 32-bit result code (as an unsigned number)."""

    def __init__(self, hresult, message=""):
        self.hresult = hresult & 0xFFFFFFFF
        super().__init__("0x%08X %s" % (self.hresult, message))


class Ref:
    """A by-reference argument: the callee's value is in .value after the call."""

    def __init__(self, value=None):
        self.value = value

    def __repr__(self):
        return "Ref(%r)" % (self.value,)


def _load():
    path = os.environ.get("ZENTU_RUNTIME") or ctypes.util.find_library("zentu-runtime") or "libzentu-runtime.so"
    lib = ctypes.CDLL(path)
    p, v, i32, u32 = ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32, ctypes.c_uint32
    sigs = {
        "zentu_create_object": (i32, [ctypes.c_char_p, ctypes.POINTER(p)]),
        "zentu_add_ref": (u32, [p]),
        "zentu_release": (u32, [p]),
        "zentu_free_unused_libraries": (None, []),
        "zentu_last_error": (ctypes.c_char_p, []),
        "zentu_result_name": (ctypes.c_char_p, [i32]),
        "zentu_find_member": (i32, [p, ctypes.c_char_p, ctypes.POINTER(i32)]),
        "zentu_describe_member": (i32, [p, i32] + [ctypes.POINTER(i32)] * 4),
        "zentu_invoke": (i32, [p, i32, i32, ctypes.POINTER(v), i32, v]),
        "zentu_variant_new": (v, []),
        "zentu_variant_free": (None, [v]),
        "zentu_variant_type": (i32, [v]),
        "zentu_variant_set_i4": (None, [v, ctypes.c_int32]),
        "zentu_variant_set_ui4": (None, [v, ctypes.c_uint32]),
        "zentu_variant_set_r8": (None, [v, ctypes.c_double]),
        "zentu_variant_set_bool": (None, [v, i32]),
        "zentu_variant_set_string": (None, [v, ctypes.c_char_p, ctypes.c_size_t]),
        "zentu_variant_set_dispatch": (None, [v, p]),
        "zentu_variant_set_byref": (None, [v, v]),
        "zentu_variant_set_array": (i32, [v, i32, i32, u32]),
        "zentu_variant_get_int": (i32, [v, ctypes.POINTER(ctypes.c_int64)]),
        "zentu_variant_get_r8": (i32, [v, ctypes.POINTER(ctypes.c_double)]),
        "zentu_variant_get_bool": (i32, [v, ctypes.POINTER(i32)]),
        "zentu_variant_get_string": (i32, [v, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]),
        "zentu_variant_get_dispatch": (i32, [v, ctypes.POINTER(p)]),
        "zentu_variant_array_info": (i32, [v, ctypes.POINTER(i32), ctypes.POINTER(i32), ctypes.POINTER(u32)]),
        "zentu_variant_array_element": (v, [v, u32]),
    }
    for name, (restype, argtypes) in sigs.items():
        fn = getattr(lib, name)
        fn.restype = restype
        fn.argtypes = argtypes
    return lib


_lib = _load()


def _check(hr, what="", described=True):
    """Raises AutomationError for a failure code; described: the call sets zentu_last_error."""
    if hr < 0:
        detail = _lib.zentu_last_error().decode("utf-8", "replace") if described else ""
        if not detail:
            detail = _lib.zentu_result_name(hr).decode()
        raise AutomationError(hr, (what + ": " if what else "") + detail)


class _Variants:
    """Owns the native variants made for one call and frees them afterwards."""

    def __init__(self):
        self._owned = []

    def new(self):
        v = _lib.zentu_variant_new()
        if not v:
            raise MemoryError
        self._owned.append(v)
        return v

    def free(self):
        for v in self._owned:
            _lib.zentu_variant_free(v)
        self._owned = []


def _store(value, v, variants):
    """Puts a Python value into native variant v."""
    if value is None:
        return
    if isinstance(value, bool):
        _lib.zentu_variant_set_bool(v, 1 if value else 0)
    elif isinstance(value, int):
        if -2**31 <= value < 2**31:
            _lib.zentu_variant_set_i4(v, value)
        elif 0 <= value < 2**32:
            _lib.zentu_variant_set_ui4(v, value)
        else:
            _lib.zentu_variant_set_r8(v, float(value))
    elif isinstance(value, float):
        _lib.zentu_variant_set_r8(v, value)
    elif isinstance(value, str):
        data = value.encode("utf-8", "surrogatepass")
        _lib.zentu_variant_set_string(v, data, len(data))
    elif isinstance(value, Dispatch):
        _lib.zentu_variant_set_dispatch(v, value._object)
    elif isinstance(value, (list, tuple)):
        _check(_lib.zentu_variant_set_array(v, _VT_VARIANT, 0, len(value)), described=False)
        for index, element in enumerate(value):
            _store(element, _lib.zentu_variant_array_element(v, index), variants)
    elif isinstance(value, Ref):
        target = variants.new()
        _store(value.value, target, variants)
        _lib.zentu_variant_set_byref(v, target)
        return target
    else:
        raise TypeError("cannot pass %s to an automation object" % type(value).__name__)
    return None


def _load_value(v):
    """The Python value of native variant v."""
    vt = _lib.zentu_variant_type(v)
    base = vt & 0x0FFF
    if vt & _VT_ARRAY:
        dims, lower, count = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_uint32()
        _check(_lib.zentu_variant_array_info(v, ctypes.byref(dims), ctypes.byref(lower), ctypes.byref(count)),
               described=False)
        return [_load_value(_lib.zentu_variant_array_element(v, i)) for i in range(count.value)]
    if vt & 0x4000:
        raise AutomationError(0x80020008, "unexpected by-reference result")
    if base in (_VT_EMPTY, _VT_NULL):
        return None
    if base == _VT_BOOL:
        out = ctypes.c_int32()
        _check(_lib.zentu_variant_get_bool(v, ctypes.byref(out)), described=False)
        return bool(out.value)
    if base in (_VT_I2, _VT_I4, _VT_UI2, _VT_UI4):
        out = ctypes.c_int64()
        _check(_lib.zentu_variant_get_int(v, ctypes.byref(out)), described=False)
        return out.value
    if base == _VT_R8:
        out = ctypes.c_double()
        _check(_lib.zentu_variant_get_r8(v, ctypes.byref(out)), described=False)
        return out.value
    if base == _VT_BSTR:
        text, length = ctypes.c_char_p(), ctypes.c_size_t()
        _check(_lib.zentu_variant_get_string(v, ctypes.byref(text), ctypes.byref(length)), described=False)
        return ctypes.string_at(text, length.value).decode("utf-8", "surrogatepass")
    if base == _VT_DISPATCH:
        obj = ctypes.c_void_p()
        _check(_lib.zentu_variant_get_dispatch(v, ctypes.byref(obj)), described=False)
        return Dispatch(obj.value) if obj.value else None
    raise AutomationError(0x80020008, "unsupported variant type %d" % vt)


class Dispatch:
    """A proxy of one automation object. Members are found by name, in any case."""

    def __init__(self, handle):
        # handle: a reference the proxy now owns.
        object.__setattr__(self, "_object", handle)
        object.__setattr__(self, "_members", {})

    def __del__(self):
        handle = self.__dict__.get("_object")
        if handle and _lib is not None:
            _lib.zentu_release(handle)
            object.__setattr__(self, "_object", None)

    def _member(self, name):
        key = name.lower()
        member = self._members.get(key)
        if member is None:
            dispid = ctypes.c_int32()
            hr = _lib.zentu_find_member(self._object, name.encode(), ctypes.byref(dispid))
            if hr < 0:
                raise AttributeError("%s has no member %s (0x%08X)" % (self, name, hr & 0xFFFFFFFF))
            kind, readable, writable, argc = (ctypes.c_int32() for _ in range(4))
            _check(_lib.zentu_describe_member(self._object, dispid, ctypes.byref(kind), ctypes.byref(readable),
                                              ctypes.byref(writable), ctypes.byref(argc)), name)
            member = (dispid.value, kind.value)
            self._members[key] = member
        return member

    def _invoke(self, name, dispid, flags, args):
        variants = _Variants()
        try:
            natives = []
            refs = []
            for a in args:
                v = variants.new()
                target = _store(a, v, variants)
                if target is not None:
                    refs.append((a, target))
                natives.append(v)
            array = (ctypes.c_void_p * len(natives))(*natives)
            result = variants.new()
            _check(_lib.zentu_invoke(self._object, dispid, flags, array, len(natives), result), name)
            for ref, target in refs:
                ref.value = _load_value(target)
            return _load_value(result)
        finally:
            variants.free()

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        dispid, kind = self._member(name)
        if kind == _MEMBER_PROPERTY:
            return self._invoke(name, dispid, _PROPERTYGET, ())

        def call(*args):
            return self._invoke(name, dispid, _METHOD, args)

        call.__name__ = name
        return call

    def __setattr__(self, name, value):
        if name.startswith("_"):
            object.__setattr__(self, name, value)
            return
        dispid, _ = self._member(name)
        self._invoke(name, dispid, _PROPERTYPUT, (value,))

    def __eq__(self, other):
        return isinstance(other, Dispatch) and other._object == self._object

    def __hash__(self):
        return hash(self._object)

    def __repr__(self):
        return "<zentu.Dispatch object at 0x%x>" % (self._object or 0)


def CreateObject(progid):
    """A new object of the class registered under progid."""
    handle = ctypes.c_void_p()
    _check(_lib.zentu_create_object(progid.encode(), ctypes.byref(handle)), progid)
    return Dispatch(handle.value)


def FreeUnusedLibraries():
    """Unloads server libraries that no longer hold objects."""
    _lib.zentu_free_unused_libraries()
