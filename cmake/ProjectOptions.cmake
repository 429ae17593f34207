# Build settings of the project's own targets. Nothing here is set for the
# whole directory tree: every target of the project calls
# m2l_target_defaults(), which links m2l_build_flags, so imported and
# generated targets keep their own flags and one place says what ours get.

# Every program is position-independent (PIE), as the distributions build
# theirs.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

option(M2L_HARDEN "Harden optimised builds (fortified functions, stack protector, RELRO, BIND_NOW)" ON)

add_library(m2l_build_flags INTERFACE)
target_compile_options(m2l_build_flags INTERFACE -Wall -Wextra -Wpedantic)
if(M2L_WERROR)
  target_compile_options(m2l_build_flags INTERFACE -Werror)
endif()

if(M2L_SANITIZE)
  target_compile_options(m2l_build_flags INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(m2l_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# emscripten leaves C++ exceptions off unless asked, and the core relies on
# them: WebAssembly's own exceptions, and setjmp (the JPEG decoder's) on
# them too.
if(EMSCRIPTEN)
  target_compile_options(m2l_build_flags INTERFACE -fwasm-exceptions -sSUPPORT_LONGJMP=wasm)
  target_link_options(m2l_build_flags INTERFACE -fwasm-exceptions -sSUPPORT_LONGJMP=wasm)
endif()

# Coverage for libFuzzer in every target; the fuzz targets also link the
# fuzzer itself (fuzz/CMakeLists.txt).
if(M2L_FUZZ)
  target_compile_options(m2l_build_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# The usual hardening of distributed programs in optimised builds (the
# release build and the package): checked string and memory functions,
# stack protector, read-only relocations bound at start. The checked
# functions need optimisation and would hide faults from the sanitizers, so
# debug, sanitizer and fuzz builds go without them.
if(M2L_HARDEN AND NOT M2L_SANITIZE AND NOT M2L_FUZZ)
  set(m2l_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  target_compile_options(m2l_build_flags INTERFACE
    "$<${m2l_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    "$<${m2l_optimised}:-fstack-protector-strong>")
  target_link_options(m2l_build_flags INTERFACE "$<${m2l_optimised}:LINKER:-z,relro;LINKER:-z,now>")
endif()

# Per-target settings shared by every target of the project: the language
# level and the flags above.
function(m2l_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_link_libraries(${target} PRIVATE m2l_build_flags)
endfunction()
