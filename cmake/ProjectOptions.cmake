# Per-target settings shared by every target of the project.
function(m2l_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(M2L_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(M2L_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Coverage for libFuzzer in every library; the fuzz targets link the fuzzer.
if(M2L_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Every program is position-independent (PIE), as the distributions build
# theirs.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# The usual hardening of distributed programs in optimised builds (the
# release build and the package): checked string and memory functions,
# stack protector, read-only relocations bound at start. The checked
# functions need optimisation and would hide faults from the sanitizers, so
# debug, sanitizer and fuzz builds go without them.
option(M2L_HARDEN "Harden optimised builds (fortified functions, stack protector, RELRO, BIND_NOW)" ON)
if(M2L_HARDEN AND NOT M2L_SANITIZE AND NOT M2L_FUZZ)
  set(m2l_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${m2l_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      "$<${m2l_optimised}:-fstack-protector-strong>")
  add_link_options("$<${m2l_optimised}:LINKER:-z,relro;LINKER:-z,now>")
endif()
