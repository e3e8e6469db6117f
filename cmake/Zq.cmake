include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# zq_library(<name> DIR <dir> [RECURSE] [FILES <stems...> | EXCLUDE <stems...>] [DEPS <targets...>]
#            [PRIVATE_DEPS <targets...>])
# A static library of every .cpp under <dir>; PRIVATE_DEPS are what only its .cpp files include
# (their headers and settings reach no user of the library). Headers are included as they sit
# below src/ (or the project root), but each library sees only its own headers and those of the
# libraries it links: an include of a layer above, or of one it does not link, fails to compile.
# Two libraries may share a folder: FILES takes only the named classes (<stem>.h, <stem>.cpp),
# EXCLUDE takes all but them; each library then shows only its own headers.
function(zq_library name)
  cmake_parse_arguments(A "RECURSE" "DIR" "DEPS;PRIVATE_DEPS;FILES;EXCLUDE" ${ARGN})
  zq_check_layer_deps(${name} ${A_DIR} ${A_DEPS} ${A_PRIVATE_DEPS})
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${A_DIR}/*.h)
  if(A_FILES OR A_EXCLUDE)
    zq_filter_stems(srcs "${A_FILES}" "${A_EXCLUDE}")
    zq_filter_stems(headers "${A_FILES}" "${A_EXCLUDE}")
  endif()
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  zq_layer_include_dir(${name} ${A_DIR} "${A_RECURSE}" "${headers}" include_dir)
  target_include_directories(${name} PUBLIC ${include_dir})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# Keeps the paths of <var> whose file stem is in <only> (when given) and not in <except>.
function(zq_filter_stems var only except)
  set(kept)
  foreach(path ${${var}})
    get_filename_component(stem ${path} NAME_WE)
    if((NOT only OR stem IN_LIST only) AND NOT stem IN_LIST except)
      list(APPEND kept ${path})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# A folder of links that shows <dir>'s headers under their usual names (runtime/Rect.h,
# session/Worm.h) and nothing else. A library that takes only the top of a folder (the runtime
# core beside gfx/, net/, ui/) or a part of it (the shell's two libraries) links its headers
# one by one; the glob notices new ones.
function(zq_layer_include_dir name dir recurse headers out)
  if(dir MATCHES "^${PROJECT_SOURCE_DIR}/src/")
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${dir})
  else()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  if(recurse)
    get_filename_component(parent ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${dir} ${root}/${rel} SYMBOLIC)
  else()
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${rel})
    foreach(header ${headers})
      get_filename_component(file_name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${rel}/${file_name} SYMBOLIC)
    endforeach()
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# zq_test(<name> DIR <dir> DEPS <targets...>): one GoogleTest binary per test folder.
function(zq_test name)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ZQ_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every direct subfolder of <dir> that has a CMakeLists.txt.
function(zq_add_subdirs dir)
  file(GLOB children RELATIVE ${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${PROJECT_SOURCE_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()
