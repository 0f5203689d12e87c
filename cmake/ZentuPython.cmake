# zentu_python_sanitizer_env(VAR): the environment entries a Python test needs to
# load our libraries in a sanitizer build. The interpreter is not instrumented:
# the sanitizer runtimes must be loaded first, and the interpreter's own
# allocations are not ours to leak-check. Empty in a normal build.
function(zentu_python_sanitizer_env var)
  set(entries "")
  if(ZENTU_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                    OUTPUT_VARIABLE ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(entries "LD_PRELOAD=${asan}:${ubsan}" "ASAN_OPTIONS=detect_leaks=0")
  endif()
  set(${var} "${entries}" PARENT_SCOPE)
endfunction()
