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
