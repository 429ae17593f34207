# Libraries that the programs load with dlopen when they first need them,
# instead of linking them: libzip and nettle, which only EPUB output uses
# (src/epub), so that every other run starts without them.
#
# m2l_loaded_library(PREFIX) takes the library that pkg_check_modules(PREFIX
# ...) found (the first of PREFIX_LINK_LIBRARIES: libzip.pc and nettle.pc
# name one each), sets PREFIX_SONAME in the caller to its soname as the
# dynamic loader looks it up ("libzip.so.4"), and records the library for the
# Debian package's Depends (cmake/Packaging.cmake): dpkg-shlibdeps finds a
# program's libraries in its NEEDED entries, where these no longer are.
function(m2l_loaded_library prefix)
  set(libraries ${${prefix}_LINK_LIBRARIES})
  if(NOT libraries)
    message(FATAL_ERROR "pkg-config found no library file for ${prefix}")
  endif()
  list(GET libraries 0 library)
  if(CMAKE_OBJDUMP)
    set(objdump ${CMAKE_OBJDUMP})
  else()
    find_program(M2L_OBJDUMP objdump REQUIRED)
    set(objdump ${M2L_OBJDUMP})
  endif()
  execute_process(COMMAND ${objdump} -p ${library}
                  OUTPUT_VARIABLE headers RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT headers MATCHES "SONAME +([^ \t\r\n]+)")
    message(FATAL_ERROR "cannot read the soname of ${library} with ${objdump} -p")
  endif()
  set(soname ${CMAKE_MATCH_1})
  message(STATUS "${prefix}: loaded at run time as ${soname}")
  set(${prefix}_SONAME ${soname} PARENT_SCOPE)
  get_filename_component(folder ${library} DIRECTORY)
  set_property(GLOBAL APPEND PROPERTY M2L_LOADED_LIBRARIES "${folder}/${soname}|${${prefix}_VERSION}")
endfunction()

# The Debian dependency on each recorded library, as dpkg-shlibdeps would
# write it from the package's shlibs file ("libzip4 (>= 1.7.3)"); when the
# shlibs file says nothing of it, the package that holds the library with
# the version we built against. Sets VAR to the list; a library that no
# Debian package holds (built by hand into /usr/local) gives a warning and
# no entry.
function(m2l_loaded_library_depends var)
  get_property(entries GLOBAL PROPERTY M2L_LOADED_LIBRARIES)
  find_program(M2L_DPKG_QUERY dpkg-query)
  set(depends)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 path)
    list(GET fields 1 version)
    get_filename_component(soname ${path} NAME)
    set(package)
    if(M2L_DPKG_QUERY)
      execute_process(COMMAND ${M2L_DPKG_QUERY} -S ${path}
                      OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
      # "libzip4:amd64: /usr/lib/x86_64-linux-gnu/libzip.so.4"
      if(NOT failed AND owner MATCHES "^([^:, ]+)")
        set(package ${CMAKE_MATCH_1})
      endif()
    endif()
    if(NOT package)
      message(WARNING "no Debian package holds ${path}: the package will not depend on it")
      continue()
    endif()
    set(dependency "${package} (>= ${version})")
    # shlibs lines read "libzip 4 libzip4 (>= 1.7.3)": the soname's part
    # before ".so", the part after it, the dependency.
    if(soname MATCHES "^(.+)\\.so\\.([^.]+)")
      set(shlibs_key "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ")
      execute_process(COMMAND ${M2L_DPKG_QUERY} --control-show ${package} shlibs
                      OUTPUT_VARIABLE shlibs RESULT_VARIABLE failed ERROR_QUIET)
      if(NOT failed)
        string(REPLACE "\n" ";" shlibs_lines "${shlibs}")
        foreach(line IN LISTS shlibs_lines)
          string(FIND "${line}" "${shlibs_key}" at)
          if(at EQUAL 0)
            string(LENGTH "${shlibs_key}" key_length)
            string(SUBSTRING "${line}" ${key_length} -1 dependency)
            string(STRIP "${dependency}" dependency)
            break()
          endif()
        endforeach()
      endif()
    endif()
    list(APPEND depends "${dependency}")
  endforeach()
  set(${var} ${depends} PARENT_SCOPE)
endfunction()
