# One helper per kind of target, so that every CMakeLists.txt reads as the
# dependency list of its deliverable.

include(CMakeParseArguments)

set(ZV_STORAGE_BINARY_DIR "${CMAKE_BINARY_DIR}/storage" CACHE INTERNAL "")
set(ZV_PLATFORM_STORAGE_BINARY_DIR "${ZV_STORAGE_BINARY_DIR}/halcyon" CACHE INTERNAL "")

# zv_qt_targets(out Core Sql ...): finds the Qt modules and names their targets.
function(zv_qt_targets out)
  set(targets)
  foreach(m IN LISTS ARGN)
    find_package(Qt5 5.15 REQUIRED COMPONENTS ${m})
    list(APPEND targets Qt5::${m})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Copies storage/ into the build tree on every build (a cheap directory copy).
function(zv_setup_storage)
  add_custom_target(zv_storage ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory
            "${CMAKE_SOURCE_DIR}/storage" "${ZV_STORAGE_BINARY_DIR}"
    COMMENT "Copying the data storages into the build tree")
endfunction()

# zv_add_library(zvname QT Core Sql ... DEPENDS zvsystem ... SOURCES ...)
# A shared library whose export macro is switched on by <NAME>_LIBRARY
# (see the library's <name>_global.h).
function(zv_add_library name)
  cmake_parse_arguments(ARG "" "" "QT;DEPENDS;SOURCES;RESOURCES" ${ARGN})
  zv_qt_targets(qtlibs ${ARG_QT})
  add_library(${name} SHARED ${ARG_SOURCES} ${ARG_RESOURCES})
  string(TOUPPER "${name}" upper)
  target_compile_definitions(${name} PRIVATE ${upper}_LIBRARY)
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${qtlibs} ${ARG_DEPENDS})
  add_dependencies(${name} zv_storage)
endfunction()

# zv_add_plugin(name KIND sqldrivers|business|widgets|fieldedits|gui
#               QT ... DEPENDS ... SOURCES ...)
# A Qt plug-in placed straight into the platform storage's plug-in
# directory of its kind in the build tree, where the plug-in search looks.
function(zv_add_plugin name)
  cmake_parse_arguments(ARG "" "KIND" "QT;DEPENDS;SOURCES;RESOURCES" ${ARGN})
  if(NOT ARG_KIND)
    message(FATAL_ERROR "zv_add_plugin(${name}): KIND is required")
  endif()
  zv_qt_targets(qtlibs ${ARG_QT})
  add_library(${name} MODULE ${ARG_SOURCES} ${ARG_RESOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${qtlibs} ${ARG_DEPENDS})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${ZV_PLATFORM_STORAGE_BINARY_DIR}/plugins/${ARG_KIND}")
  add_dependencies(${name} zv_storage)
  # Plug-ins outside the tests are parts of the program: zvapp depends on
  # every one of them, so the run command builds the whole feature set.
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/tests/" in_tests)
  if(NOT in_tests EQUAL 0)
    zv_add_program_part(${name})
  endif()
endfunction()

# zv_add_program_part(target): a target zvapp needs at run time (a plug-in
# or a helper program it starts).
function(zv_add_program_part target)
  set_property(GLOBAL APPEND PROPERTY ZV_PROGRAM_PARTS ${target})
endfunction()

# zv_add_executable(name QT ... DEPENDS ... SOURCES ...)
function(zv_add_executable name)
  cmake_parse_arguments(ARG "" "" "QT;DEPENDS;SOURCES;RESOURCES" ${ARGN})
  zv_qt_targets(qtlibs ${ARG_QT})
  add_executable(${name} ${ARG_SOURCES} ${ARG_RESOURCES})
  target_link_libraries(${name} PRIVATE ${qtlibs} ${ARG_DEPENDS})
endfunction()

# zv_add_test(name LABEL zvdb [NEEDS_DB] [WIDGETS] QT ... DEPENDS ... SOURCES ...)
# A QtTest executable registered with CTest under the label of its
# deliverable. NEEDS_DB adds the label "db" and links the test database
# fixture; the test command supplies the server through ZV_TEST_DB_*.
function(zv_add_test name)
  cmake_parse_arguments(ARG "NEEDS_DB;WIDGETS" "LABEL;TIMEOUT" "QT;DEPENDS;SOURCES;RESOURCES" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "zv_add_test(${name}): LABEL is required")
  endif()
  zv_qt_targets(qtlibs Test ${ARG_QT})
  add_executable(${name} ${ARG_SOURCES} ${ARG_RESOURCES})
  target_link_libraries(${name} PRIVATE ${qtlibs} ${ARG_DEPENDS} zvtestsupport zvtestwatchdog)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin/tests")
  add_test(NAME ${name} COMMAND ${name})
  set(labels ${ARG_LABEL})
  if(ARG_NEEDS_DB)
    list(APPEND labels db)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZV_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZV_BINARY_DIR=${CMAKE_BINARY_DIR};ZV_STORAGE_DIR=${ZV_STORAGE_BINARY_DIR}")
endfunction()

# zv_add_plugin_subdirectories(): adds every subdirectory of the current one
# that holds a CMakeLists.txt (the plug-in directories keep one plug-in each).
function(zv_add_plugin_subdirectories)
  file(GLOB dirs LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT dirs)
  foreach(dir IN LISTS dirs)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# zv_warnings_as_errors(): with ZV_WARNINGS_AS_ERRORS on, a compiler warning
# fails the build. Called once at the end of the top-level CMakeLists.txt, it
# gives -Werror to every library and executable of the tree, those made by
# the zv_add_* helpers and those made beside them alike, so a new target
# cannot slip past it. The tree holds no third-party sources; Qt's and the
# other packages' headers come in as system headers, whose warnings the
# compiler does not report, and the moc and rcc output compiled into a
# target is warning-free.
function(zv_warnings_as_errors)
  if(NOT ZV_WARNINGS_AS_ERRORS)
    return()
  endif()
  set(dirs "${CMAKE_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS -Werror)
      endif()
    endforeach()
  endwhile()
endfunction()
