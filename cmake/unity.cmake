# Unity builds: a target's sources compiled eight at a time as one unit, so
# that they parse the common headers once. The units are made here rather
# than by CMake's own unity build, whose generated files include each source
# by its absolute path: ours name them from the project's root ("src/…",
# "tests/…"), so that the same unit in another clone is the same text and
# the compiler cache finds it. A source marked SKIP_UNITY_BUILD_INCLUSION
# compiles alone.
function(zolt_unity target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(bindir ${target} BINARY_DIR)
  set(batch "")
  set(members "")
  set(units "")
  set(count 0)
  set(number 0)
  # Each source after another; a unit is written once it holds eight (and
  # the last with what is left).
  list(APPEND sources "<end>")
  foreach(source IN LISTS sources)
    if(NOT source STREQUAL "<end>")
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      get_source_file_property(alone ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(alone)
        continue()
      endif()
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
      string(APPEND batch "#include \"${relative}\"\n")
      list(APPEND members ${path})
      math(EXPR count "${count} + 1")
    endif()
    if(count EQUAL 8 OR (source STREQUAL "<end>" AND count GREATER 0))
      set(unit ${bindir}/unity/${target}_${number}.cpp)
      set(text "// Made by cmake/unity.cmake: sources of ${target} compiled as one.\n${batch}")
      # Written only when it changes, so that a new configuration does not
      # compile it again.
      set(old "")
      if(EXISTS ${unit})
        file(READ ${unit} old)
      endif()
      if(NOT old STREQUAL text)
        file(WRITE ${unit} "${text}")
      endif()
      list(APPEND units ${unit})
      math(EXPR number "${number} + 1")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  if(members)
    set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${units})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  endif()
endfunction()
