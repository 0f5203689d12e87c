"""Late-bound client of Zentu automation objects, over the component runtime.

    import zentu
    dt = zentu.CreateObject("Zentu.DateTime")
    dt.Year = 2026            # properties read and write as attributes
    print(dt.Year)            # 26
    ok = dev.ReadAddDel(1, 1, add := zentu.Ref(), dele := zentu.Ref())
    print(add.value)          # by-reference arguments hold the result after the call
    dir(dev)                  # the members; help(dev.Connect) shows argument and result types
    zentu.RunJob(sync, "UpdateAll", 10001, timeout=60)   # an engine job, to its end

The runtime library is ZENTU_RUNTIME (a path to libzentu-runtime.so) when set,
else the installed libzentu-runtime.so.0, found by the system's dynamic loader
(LD_LIBRARY_PATH, then the library cache); importing the module without one
raises RuntimeNotFoundError naming the places looked in. A failing call raises
AutomationError with the result code in .hresult. Standard library only.
"""

import collections
import ctypes
import inspect
import os
import time

# The project's version, from the file installed beside this module.
with open(os.path.join(os.path.dirname(__file__), "VERSION"), encoding="ascii") as _f:
    __version__ = _f.read().strip()

__all__ = ["CreateObject", "Ref", "AutomationError", "Dispatch", "FreeUnusedLibraries", "RunJob", "JobError",
           "JobTimeout", "JobProgress", "RuntimeNotFoundError", "__version__"]

_METHOD, _PROPERTYGET, _PROPERTYPUT = 1, 2, 4
_VT_EMPTY, _VT_NULL, _VT_I2, _VT_I4, _VT_R8 = 0, 1, 2, 3, 5
_VT_BSTR, _VT_DISPATCH, _VT_BOOL, _VT_VARIANT, _VT_UI2, _VT_UI4 = 8, 9, 11, 12, 18, 19
_VT_ARRAY = 0x2000
_MEMBER_PROPERTY = 1


class AutomationError(Exception):
    """A call failed; hresult holds the 32-bit result code (as an unsigned number) and
    description what went wrong ("Connect: argument 2: cannot convert 'x' to short")."""

    def __init__(self, hresult, message=""):
        self.hresult = hresult & 0xFFFFFFFF
        self.description = message
        super().__init__("%s (0x%08X)" % (message, self.hresult) if message else "0x%08X" % self.hresult)


class RuntimeNotFoundError(ImportError):
    """The runtime library libzentu-runtime.so could not be loaded; .places lists where it was looked for."""

    def __init__(self, message, places):
        self.places = places
        super().__init__(message)


class Ref:
    """A by-reference argument: the callee's value is in .value after the call."""

    def __init__(self, value=None):
        self.value = value

    def __repr__(self):
        return "Ref(%r)" % (self.value,)


# The runtime's SONAME: the runtime this module's calls are written for.
_RUNTIME_SONAME = "libzentu-runtime.so.0"


def _open_runtime():
    """The runtime library: ZENTU_RUNTIME when set, else the installed one by its SONAME."""
    given = os.environ.get("ZENTU_RUNTIME")
    if given:
        try:
            return ctypes.CDLL(given)
        except OSError as e:
            raise RuntimeNotFoundError("cannot load the Zentu runtime from ZENTU_RUNTIME=%s: %s" % (given, e),
                                       ["ZENTU_RUNTIME=" + given]) from None
    search = os.environ.get("LD_LIBRARY_PATH", "")
    places = ["ZENTU_RUNTIME (not set)",
              "LD_LIBRARY_PATH (%s)" % (search or "not set"),
              "the dynamic linker's cache and default folders (/lib, /usr/lib and their multiarch folders)"]
    try:
        return ctypes.CDLL(_RUNTIME_SONAME)
    except OSError:
        pass
    raise RuntimeNotFoundError(
        "cannot find the Zentu runtime %s; install it (package libzentu-runtime0) or set ZENTU_RUNTIME "
        "to its path (in a build tree: build/lib/libzentu-runtime.so). Looked in: %s"
        % (_RUNTIME_SONAME, "; ".join(places)), places)


def _load():
    lib = _open_runtime()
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
        "zentu_member_signature": (i32, [p, i32, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(i32),
                                         ctypes.POINTER(i32), i32, ctypes.POINTER(i32)]),
        "zentu_object_prog_id": (ctypes.c_char_p, [p]),
        "zentu_invoke": (i32, [p, i32, i32, ctypes.POINTER(v), i32, v]),
        "zentu_variant_new": (v, []),
        "zentu_variant_free": (None, [v]),
        "zentu_variant_clear": (None, [v]),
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


def _unchecked(name, restype):
    """The runtime function `name` without declared argument types, for the few
    calls every invocation makes: ctypes' conversion of declared arguments costs
    more than such a call itself. Callers pass ctypes values (c_void_p handles,
    pointer objects) or ints that fit a C int, and nothing else."""
    fn = _lib._FuncPtr((name, _lib))
    fn.restype = restype
    return fn


_invoke_unchecked = _unchecked("zentu_invoke", ctypes.c_int32)
_type_unchecked = _unchecked("zentu_variant_type", ctypes.c_int32)
_set_i4_unchecked = _unchecked("zentu_variant_set_i4", None)
_get_int_unchecked = _unchecked("zentu_variant_get_int", ctypes.c_int32)
_get_string_unchecked = _unchecked("zentu_variant_get_string", ctypes.c_int32)
_get_dispatch_unchecked = _unchecked("zentu_variant_get_dispatch", ctypes.c_int32)
_clear_unchecked = _unchecked("zentu_variant_clear", None)
_release_unchecked = _unchecked("zentu_release", ctypes.c_uint32)
_prog_id_unchecked = _unchecked("zentu_object_prog_id", ctypes.c_char_p)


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


def _load_value(v, vt=None):
    """The Python value of native variant v (of type vt when the caller read it already)."""
    if vt is None:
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
        return _proxy(obj.value) if obj.value else None
    raise AutomationError(0x80020008, "unsupported variant type %d" % vt)


_TYPE_NAMES = {0: "none", 2: "short", 3: "long", 5: "double", 8: "string", 9: "object", 11: "BOOL",
               12: "VARIANT", 18: "unsigned short", 19: "unsigned long", 0x400C: "VARIANT*"}


class _TypeName(str):
    """An automation type name; shown bare in signatures (help shows short, not 'short')."""

    def __repr__(self):
        return str(self)


def _type_name(vt):
    return _TypeName(_TYPE_NAMES.get(vt, "type %d" % vt))


class _Member:
    """One entry of a class's member table."""

    def __init__(self, dispid, name, kind, readable, writable, vt, argument_types):
        self.dispid, self.name, self.kind = dispid, name, kind
        self.readable, self.writable = readable, writable
        self.type = _type_name(vt)
        self.arguments = [_type_name(t) for t in argument_types]

    def describe(self, prog_id):
        if self.kind == _MEMBER_PROPERTY:
            access = {(1, 1): "read/write", (1, 0): "read-only", (0, 1): "write-only"}.get(
                (self.readable, self.writable), "no access")
            return "%s: property, %s, %s (dispatch id %d of %s)" % (self.name, access, self.type, self.dispid, prog_id)
        return "%s(%s) -> %s: method (dispatch id %d of %s)" % (
            self.name, ", ".join(self.arguments), self.type, self.dispid, prog_id)


def _read_members(handle):
    """The member table of an object, in dispatch order."""
    members = []
    dispid = 1
    while True:
        name, vt, count = ctypes.c_char_p(), ctypes.c_int32(), ctypes.c_int32()
        types = (ctypes.c_int32 * 16)()
        hr = _lib.zentu_member_signature(handle, dispid, ctypes.byref(name), ctypes.byref(vt), types, len(types),
                                         ctypes.byref(count))
        if hr < 0:
            return members
        if count.value > len(types):
            types = (ctypes.c_int32 * count.value)()
            _check(_lib.zentu_member_signature(handle, dispid, None, None, types, count.value, None))
        kind, readable, writable, argc = (ctypes.c_int32() for _ in range(4))
        _check(_lib.zentu_describe_member(handle, dispid, ctypes.byref(kind), ctypes.byref(readable),
                                          ctypes.byref(writable), ctypes.byref(argc)))
        members.append(_Member(dispid, name.value.decode("utf-8"), kind.value, readable.value, writable.value,
                               vt.value, list(types)[:count.value]))
        dispid += 1


# Result types a reused variant may keep until the next call overwrites it: they
# hold no object reference (any other result is cleared once read).
_KEEPABLE_RESULTS = frozenset((_VT_EMPTY, _VT_NULL, _VT_I2, _VT_I4, _VT_R8, _VT_BSTR, _VT_BOOL, _VT_UI2,
                               _VT_UI4))
_INT_RESULTS = frozenset((_VT_I2, _VT_I4, _VT_UI2, _VT_UI4))
_I4_MIN, _I4_MAX = -2**31, 2**31 - 1


class _CallFrame:
    """The native variants of one call with a given number of arguments, with the
    argument array and the places results are read into. A frame is made once and
    reused from call to call (one call at a time), so a call costs no allocations
    and frees nothing; every argument is written afresh before each call."""

    __slots__ = ("args", "handles", "array", "result", "result_handle", "integer", "integer_at", "text",
                 "text_at", "length", "length_at", "object", "object_at", "dirty")

    def __init__(self, count):
        self.args = []
        self.result = None
        try:
            for _ in range(count):
                self.args.append(self._new())
            self.result = self._new()
        except MemoryError:
            self.release()
            raise
        # The same handles and out-places as ctypes values, for the unchecked calls.
        self.handles = [ctypes.c_void_p(v) for v in self.args]
        self.result_handle = ctypes.c_void_p(self.result)
        self.array = (ctypes.c_void_p * count)(*self.args)
        self.integer, self.text, self.length = ctypes.c_int64(), ctypes.c_char_p(), ctypes.c_size_t()
        self.integer_at, self.text_at = ctypes.pointer(self.integer), ctypes.pointer(self.text)
        self.length_at = ctypes.pointer(self.length)
        self.object = ctypes.c_void_p()
        self.object_at = ctypes.pointer(self.object)
        self.dirty = False  # some argument may hold an object, an array or a by-reference link

    @staticmethod
    def _new():
        v = _lib.zentu_variant_new()
        if not v:
            raise MemoryError
        return v

    def clear_arguments(self):
        for v in self.args:
            _lib.zentu_variant_clear(v)
        self.dirty = False

    def release(self):
        for v in self.args + ([self.result] if self.result else []):
            _lib.zentu_variant_free(v)
        self.args, self.result = [], None


# Frames not in use, by argument count; list.pop and list.append are atomic, so
# threads calling at once each take a frame of their own.
_free_frames = collections.defaultdict(list)
_FRAMES_KEPT = 8  # per argument count; more are freed after their call


def _take_frame(count):
    try:
        return _free_frames[count].pop()
    except IndexError:
        return _CallFrame(count)


def _give_back(frame):
    if frame.dirty:
        frame.clear_arguments()
    free = _free_frames[len(frame.args)]
    if len(free) < _FRAMES_KEPT:
        free.append(frame)
    else:
        frame.release()


def _load_result(frame):
    """The Python value of a frame's result; plain numbers and texts are read into
    the frame's own places."""
    v = frame.result_handle
    vt = _type_unchecked(v)
    if vt in _INT_RESULTS:
        _check(_get_int_unchecked(v, frame.integer_at), described=False)
        return frame.integer.value
    if vt == _VT_BSTR:
        _check(_get_string_unchecked(v, frame.text_at, frame.length_at), described=False)
        return ctypes.string_at(frame.text, frame.length.value).decode("utf-8", "surrogatepass")
    if vt == _VT_DISPATCH:
        _check(_get_dispatch_unchecked(v, frame.object_at), described=False)
        handle = frame.object.value  # a reference of its own, which the proxy takes over
        _clear_unchecked(v)  # the frame keeps no object alive
        return _proxy(handle) if handle else None
    if vt in _KEEPABLE_RESULTS:
        return _load_value(frame.result, vt)
    try:
        return _load_value(frame.result, vt)
    finally:
        _clear_unchecked(v)


class Dispatch:
    """A proxy of one automation object. Members are found by name, in any case.

    Objects of a class with a ProgID get a proxy class of their own that lists the
    members: dir(obj) names them, help(obj) and help(obj.Method) show their kinds
    and types."""

    _prog_id = ""

    def __init__(self, handle):
        # handle: a reference the proxy now owns.
        object.__setattr__(self, "_object", handle)
        object.__setattr__(self, "_handle", ctypes.c_void_p(handle))  # the same, for the unchecked calls
        object.__setattr__(self, "_members", {})

    def __del__(self):
        handle = self.__dict__.get("_object")
        if handle and _release_unchecked is not None:
            _release_unchecked(self._handle)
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
        frame = _take_frame(len(args))
        variants = None  # targets of by-reference arguments, made for this call only
        refs = []
        try:
            for position, (a, v, h) in enumerate(zip(args, frame.args, frame.handles), start=1):
                kind = type(a)
                if kind is int and _I4_MIN <= a <= _I4_MAX:
                    _set_i4_unchecked(h, a)
                    continue
                if kind is str:
                    data = a.encode("utf-8", "surrogatepass")
                    _lib.zentu_variant_set_string(v, data, len(data))
                    continue
                if a is None:
                    _lib.zentu_variant_clear(v)  # empty, whatever an earlier call left in it
                    continue
                if not isinstance(a, (int, float)):
                    frame.dirty = True  # an object, an array or a by-reference link: cleared after the call
                if variants is None:
                    variants = _Variants()
                try:
                    target = _store(a, v, variants)
                except TypeError as e:
                    where = "value" if flags == _PROPERTYPUT else "argument %d" % position
                    raise TypeError("%s: %s: %s" % (name, where, e)) from None
                if target is not None:
                    refs.append((a, target))
            _check(_invoke_unchecked(self._handle, dispid, flags, frame.array, len(args), frame.result_handle), name)
            for ref, target in refs:
                ref.value = _load_value(target)
            return _load_result(frame)
        finally:
            _give_back(frame)
            if variants is not None:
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

    def __dir__(self):
        return [m.name for m in _read_members(self._object)]

    def __eq__(self, other):
        return isinstance(other, Dispatch) and other._object == self._object

    def __hash__(self):
        return hash(self._object)

    def __repr__(self):
        prog_id = self._prog_id or "object without a ProgID"
        return "<zentu.Dispatch %s at 0x%x>" % (prog_id, self._object or 0)


def _property(member, prog_id):
    def get(self):
        return self._invoke(member.name, member.dispid, _PROPERTYGET, ())

    def put(self, value):
        self._invoke(member.name, member.dispid, _PROPERTYPUT, (value,))

    return property(get, put, doc=member.describe(prog_id))


def _method(member, prog_id):
    def call(self, *args):
        return self._invoke(member.name, member.dispid, _METHOD, args)

    call.__name__ = member.name
    call.__qualname__ = "%s.%s" % (prog_id, member.name)
    call.__doc__ = member.describe(prog_id)
    parameters = [inspect.Parameter("self", inspect.Parameter.POSITIONAL_ONLY)]
    parameters += [inspect.Parameter("arg%d" % i, inspect.Parameter.POSITIONAL_ONLY, annotation=t)
                   for i, t in enumerate(member.arguments, start=1)]
    call.__signature__ = inspect.Signature(parameters, return_annotation=member.type)
    return call


_proxy_classes = {}
_proxy_classes_by_raw = {}  # the same by the ProgID's bytes, read on every object a call returns


def _proxy_class(handle):
    """The proxy class for the object's class: one per ProgID, holding its member table."""
    raw = _prog_id_unchecked(ctypes.c_void_p(handle)) or b""
    cls = _proxy_classes_by_raw.get(raw)
    if cls is not None:
        return cls
    prog_id = raw.decode("utf-8")
    if not prog_id:
        return Dispatch
    cls = _proxy_classes.get(prog_id)
    if cls is None:
        members = _read_members(handle)
        namespace = {"_prog_id": prog_id, "__doc__": "%s (late-bound; members in dispatch order):\n\n%s" % (
            prog_id, "\n".join("  " + m.describe(prog_id) for m in members))}
        for m in members:
            namespace[m.name] = _property(m, prog_id) if m.kind == _MEMBER_PROPERTY else _method(m, prog_id)
        cls = type(prog_id.replace(".", "_"), (Dispatch,), namespace)
        cls.__module__ = __name__
        _proxy_classes[prog_id] = cls
    _proxy_classes_by_raw[raw] = cls
    return cls


def _proxy(handle):
    """A proxy that owns the reference handle."""
    return _proxy_class(handle)(handle)


def CreateObject(progid):
    """A new object of the class registered under progid."""
    if not isinstance(progid, str):
        raise TypeError("CreateObject: the ProgID must be a string such as 'Zentu.DateTime', not %s"
                        % type(progid).__name__)
    handle = ctypes.c_void_p()
    _check(_lib.zentu_create_object(progid.encode(), ctypes.byref(handle)), progid)
    return _proxy(handle.value)


def FreeUnusedLibraries():
    """Unloads server libraries that no longer hold objects."""
    _lib.zentu_free_unused_libraries()


JobProgress = collections.namedtuple("JobProgress", "state done total")
JobProgress.__doc__ = """Where a job stands: the class's state value, and for synchronisation jobs
CurrentData (done) of CurrentTotal (total); done and total are None for the others."""


class JobError(Exception):
    """An engine job could not be started (no connection string, a job already running)."""


class JobTimeout(TimeoutError):
    """The job did not end in time; .state is the state when RunJob gave up."""

    def __init__(self, message, state):
        self.state = state
        super().__init__(message)


class _EndRule:
    """How one engine class shows a job: its state property, when a job of the class
    is running (so a new one would be ignored), when it has ended, and how to stop it."""

    def __init__(self, state, running, ended, counters=None, stop=None, started=None):
        self.state, self.running, self.ended, self.counters, self.stop = state, running, ended, counters, stop
        self.started = started  # property telling whether the last start on the object ran


_SYNC_RULE = _EndRule("CurrentState", lambda s: s > 0 and s != 1000, lambda s: s == 1000 or s < 0,
                      counters=("CurrentData", "CurrentTotal"), stop="Close", started="JobStarted")
_END_RULES = {
    "Zentu.AccessControl.UdpDb": _SYNC_RULE,
    "Zentu.AccessControl.ComDb": _SYNC_RULE,
    # 1 or 2 while a run works; 1000 done, negative failed.
    "Zentu.Attendance": _EndRule("State", lambda s: s > 0 and s != 1000, lambda s: s == 1000 or s < 0),
    # 0 accepted, then the id of the patrol user under evaluation; -1 ended, whatever happened.
    "Zentu.Patrol": _EndRule("CurrentState", lambda s: s > 0, lambda s: s == -1),
}


def RunJob(engine, method, *args, timeout=600.0, progress=None, interval=0.1):
    """Starts engine.method(*args) and waits for the job's end; returns the final state.

    engine is a Zentu.AccessControl.UdpDb or .ComDb (ends at 1000, or a negative code),
    a Zentu.Attendance (State 1000, or negative) or a Zentu.Patrol (CurrentState -1,
    whatever happened: check XJ_RESULT). Raises JobError instead of starting when
    ConnectionString is empty or a job of the class is already running, since the
    engine would silently ignore the call; for a synchronisation class also when its
    JobStarted reads false after the call (a job of the class started in between). progress, when given, is called with a
    JobProgress whenever the state or the counters change, and once at the end.
    After timeout seconds a synchronisation job is stopped with Close (its state
    then reads minus its job code); attendance and patrol runs cannot be stopped
    and go on. Either way JobTimeout is raised.
    """
    prog_id = getattr(engine, "_prog_id", "")
    rule = _END_RULES.get(prog_id)
    if rule is None:
        raise TypeError("RunJob: %r runs no engine jobs; it takes a Zentu.AccessControl.UdpDb, "
                        "Zentu.AccessControl.ComDb, Zentu.Attendance or Zentu.Patrol object" % (engine,))
    start = getattr(engine, method)
    if not engine.ConnectionString:
        raise JobError("%s.%s: ConnectionString is empty, so the engine would ignore the call; set it to the "
                       "management database's connection string first" % (prog_id, method))
    state = getattr(engine, rule.state)
    if rule.running(state):
        raise JobError("%s.%s: a job of this class is still running in this process (%s %d), so the engine "
                       "would ignore the call" % (prog_id, method, rule.state, state))

    def where(state):
        if rule.counters is None:
            return JobProgress(state, None, None)
        return JobProgress(state, *(getattr(engine, name) for name in rule.counters))

    start(*args)
    # Another thread or object may have started a job of the class since the check above.
    if rule.started is not None and not getattr(engine, rule.started):
        raise JobError("%s.%s: a job of this class started first and is running, so the engine ignored the call"
                       % (prog_id, method))
    deadline = time.monotonic() + timeout
    shown = None
    while True:
        state = getattr(engine, rule.state)
        ended = rule.ended(state)
        if progress is not None:
            now = where(state)
            if now != shown or ended:
                progress(now)
                shown = now
        if ended:
            return state
        if time.monotonic() >= deadline:
            if rule.stop is not None:
                getattr(engine, rule.stop)()
                state = getattr(engine, rule.state)
                raise JobTimeout("%s.%s did not end within %g s; stopped it (%s %d)"
                                 % (prog_id, method, timeout, rule.state, state), state)
            raise JobTimeout("%s.%s did not end within %g s (%s %d); the run goes on"
                             % (prog_id, method, timeout, rule.state, state), state)
        time.sleep(interval)
