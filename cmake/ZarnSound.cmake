# Sound: velmo's export list and the driver libraries.

# The program exports exactly the services of snd/src/snd_list_host.h: a linker dynamic
# list made from that list (and each name kept, since the game code is an archive).
function(zarn_export_sound_services target)
  set(list_header ${CMAKE_SOURCE_DIR}/snd/src/snd_list_host.h)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_header})
  set(entry_regex "X\\([^,\n]+, ([A-Za-z_][A-Za-z_0-9]*), [0-9]+, [ADNP],")
  file(READ ${list_header} text)
  string(REGEX MATCHALL "${entry_regex}" entries "${text}")
  set(names "")
  foreach(entry ${entries})
    string(REGEX MATCH "${entry_regex}" found "${entry}")
    list(APPEND names ${CMAKE_MATCH_1})
  endforeach()
  list(LENGTH names count)
  if(NOT count EQUAL 63)
    message(FATAL_ERROR "snd_list_host.h: ${count} exports read, 63 expected")
  endif()
  string(JOIN ";\n  " body ${names})
  set(list_file ${CMAKE_BINARY_DIR}/snd_exports.list)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "{\n  ${body};\n};\n")
  target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${list_file}")
  # Only those: the standard library's template code the program holds (which the linker
  # would otherwise export beside them, as the shared standard library defines it too)
  # stays inside.
  set(version_file ${CMAKE_BINARY_DIR}/snd_exports.version)
  file(CONFIGURE OUTPUT ${version_file} CONTENT "{\n  global:\n  ${body};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${version_file}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_file})
  foreach(name ${names})
    target_link_options(${target} PRIVATE "LINKER:--undefined=${name}")
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list_file})
endfunction()

# A sound driver library: <bin>/<base>bvd.dll (the configuration's file-name rule), its
# own copy of the host binding, everything hidden but the functions it exports by name.
function(zarn_add_sound_driver target base)
  # It carries the kind of build it comes from, which velmo reads before loading it (the
  # file's definitions are set again for the directory the library is made in).
  set_source_files_properties(${ZARN_VERSION_SOURCE} PROPERTIES COMPILE_DEFINITIONS "${ZARN_VERSION_DEFINITIONS}")
  add_library(${target} SHARED ${ARGN} ${CMAKE_SOURCE_DIR}/snd/src/snd_binding.cpp
                                       ${CMAKE_SOURCE_DIR}/snd/src/drvhost/snd_drvhost.cpp ${ZARN_VERSION_SOURCE})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "${base}bvd" SUFFIX ".dll"
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE zplatform)
  # Its own names bind inside it, never to the program's or another library's.
  target_link_options(${target} PRIVATE "LINKER:-Bsymbolic" "LINKER:--exclude-libs,ALL")
endfunction()
