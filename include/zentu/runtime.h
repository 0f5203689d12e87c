/* Flat C interface of the component runtime, for clients in other languages.
 * Every function returning int32_t returns a result code (0 success, negative
 * failure; see zentu/hresult.h). zentu_last_error() describes the
 * last failure on the calling thread.
 *
 * A zentu_object is an object reference: each one a function hands out must be
 * given back with zentu_release. A zentu_variant holds one value; free it with
 * zentu_variant_free. Strings are UTF-8 with explicit lengths.
 */
#ifndef ZENTU_RUNTIME_H
#define ZENTU_RUNTIME_H

#include <stddef.h>
#include <stdint.h>

#include "zentu/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zentu_object zentu_object;
typedef struct zentu_variant zentu_variant;

/* Variant types and invoke flags (the automation layer's values). */
enum {
    ZENTU_VT_EMPTY = 0, ZENTU_VT_NULL = 1, ZENTU_VT_I2 = 2, ZENTU_VT_I4 = 3, ZENTU_VT_R8 = 5,
    ZENTU_VT_BSTR = 8, ZENTU_VT_DISPATCH = 9, ZENTU_VT_BOOL = 11, ZENTU_VT_VARIANT = 12,
    ZENTU_VT_UI2 = 18, ZENTU_VT_UI4 = 19, ZENTU_VT_ARRAY = 0x2000, ZENTU_VT_BYREF = 0x4000
};
enum { ZENTU_METHOD = 1, ZENTU_PROPERTYGET = 2, ZENTU_PROPERTYPUT = 4 };
enum { ZENTU_MEMBER_PROPERTY = 1, ZENTU_MEMBER_METHOD = 2 };

ZENTU_EXPORT int32_t zentu_create_object(const char* progid, zentu_object** out);
ZENTU_EXPORT int32_t zentu_create_object_clsid(const char* clsid_text, zentu_object** out);
ZENTU_EXPORT uint32_t zentu_add_ref(zentu_object* object);
ZENTU_EXPORT uint32_t zentu_release(zentu_object* object);
ZENTU_EXPORT void zentu_free_unused_libraries(void);
ZENTU_EXPORT const char* zentu_last_error(void);
ZENTU_EXPORT const char* zentu_result_name(int32_t result);

ZENTU_EXPORT int32_t zentu_find_member(zentu_object* object, const char* name, int32_t* dispid);
ZENTU_EXPORT int32_t zentu_describe_member(zentu_object* object, int32_t dispid, int32_t* kind, int32_t* readable,
                              int32_t* writable, int32_t* argument_count);
/* The member's entry in its class's table. *name (valid while the object lives) as the table
 * spells it; *type the property type or the method's result type (ZENTU_VT_EMPTY: none); the
 * first `capacity` argument types into argument_types, first argument first, and their number
 * into *argument_count. Any output may be NULL. */
ZENTU_EXPORT int32_t zentu_member_signature(zentu_object* object, int32_t dispid, const char** name, int32_t* type,
                                            int32_t* argument_types, int32_t capacity, int32_t* argument_count);
/* The ProgID of the object's class, "" when the class has none; valid while the object lives. */
ZENTU_EXPORT const char* zentu_object_prog_id(zentu_object* object);
/* args[0] is the first argument. result may be NULL. A failure's zentu_last_error() says which
 * argument could not be converted to what ("argument 2: cannot convert 'x' to short"). */
ZENTU_EXPORT int32_t zentu_invoke(zentu_object* object, int32_t dispid, int32_t flags, zentu_variant* const* args,
                     int32_t argument_count, zentu_variant* result);

ZENTU_EXPORT zentu_variant* zentu_variant_new(void);
ZENTU_EXPORT void zentu_variant_free(zentu_variant* v);
ZENTU_EXPORT void zentu_variant_clear(zentu_variant* v);
ZENTU_EXPORT int32_t zentu_variant_type(const zentu_variant* v);

ZENTU_EXPORT void zentu_variant_set_null(zentu_variant* v);
ZENTU_EXPORT void zentu_variant_set_i2(zentu_variant* v, int16_t value);
ZENTU_EXPORT void zentu_variant_set_i4(zentu_variant* v, int32_t value);
ZENTU_EXPORT void zentu_variant_set_ui2(zentu_variant* v, uint16_t value);
ZENTU_EXPORT void zentu_variant_set_ui4(zentu_variant* v, uint32_t value);
ZENTU_EXPORT void zentu_variant_set_r8(zentu_variant* v, double value);
ZENTU_EXPORT void zentu_variant_set_bool(zentu_variant* v, int32_t value);
ZENTU_EXPORT void zentu_variant_set_string(zentu_variant* v, const char* utf8, size_t length);
/* object may be NULL: an empty object reference. Takes its own reference. */
ZENTU_EXPORT void zentu_variant_set_dispatch(zentu_variant* v, zentu_object* object);
/* v refers to target, which must outlive v's use. */
ZENTU_EXPORT void zentu_variant_set_byref(zentu_variant* v, zentu_variant* target);
/* A one-dimensional array of count empty elements (element_type VARIANT or BSTR). */
ZENTU_EXPORT int32_t zentu_variant_set_array(zentu_variant* v, int32_t element_type, int32_t lower_bound, uint32_t count);

/* Readers fail with DISP_E_TYPEMISMATCH for another type; by-reference values are read through. */
ZENTU_EXPORT int32_t zentu_variant_get_int(const zentu_variant* v, int64_t* out);  /* I2, I4, UI2, UI4, BOOL (-1/0) */
ZENTU_EXPORT int32_t zentu_variant_get_r8(const zentu_variant* v, double* out);
ZENTU_EXPORT int32_t zentu_variant_get_bool(const zentu_variant* v, int32_t* out);
/* Pointer valid until the next call of this function on the same thread. */
ZENTU_EXPORT int32_t zentu_variant_get_string(const zentu_variant* v, const char** utf8, size_t* length);
/* *out is NULL for an empty reference; otherwise a new reference. */
ZENTU_EXPORT int32_t zentu_variant_get_dispatch(const zentu_variant* v, zentu_object** out);
ZENTU_EXPORT int32_t zentu_variant_array_info(const zentu_variant* v, int32_t* dimensions, int32_t* lower_bound, uint32_t* count);
/* Element index (0-based, storage order) of an array; NULL when out of range. */
ZENTU_EXPORT zentu_variant* zentu_variant_array_element(zentu_variant* v, uint32_t index);

#ifdef __cplusplus
}
#endif

#endif
