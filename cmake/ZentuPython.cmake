# zentu_python_sanitizer_env(VAR): the environment entries a Python test needs to
# load our libraries in a sanitizer build. The interpreter is not instrumented:
# the sanitizer runtimes must be loaded first, and the interpreter's own
# allocations are not ours to leak-check. Under ThreadSanitizer the runtime is
# preloaded the same way. Empty in a normal build.
function(zentu_python_sanitizer_env var)
  set(entries "")
  if(ZENTU_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                    OUTPUT_VARIABLE ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(entries "LD_PRELOAD=${asan}:${ubsan}" "ASAN_OPTIONS=detect_leaks=0")
  elseif(ZENTU_TSAN)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libtsan.so
                    OUTPUT_VARIABLE tsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(entries "LD_PRELOAD=${tsan}")
  endif()
  set(${var} "${entries}" PARENT_SCOPE)
endfunction()
