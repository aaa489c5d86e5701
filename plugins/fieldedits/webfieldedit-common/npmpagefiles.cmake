# zv_npm_page_files(<target> PACKAGE <npm package> DESTINATION <dir under the
#                   platform storage> [DIRECTORIES <package dirs>] [FILES <package files>])
# The editor component of a web field editor's page comes from the npm
# registry at the version pinned with its integrity hash in the
# package-lock.json beside the calling CMakeLists.txt ("npm ci" with its
# install scripts off); the build copies the named parts of the package into
# the platform storage of the build tree, next to the page. Nothing is
# fetched when the program runs.
function(zv_npm_page_files target)
  cmake_parse_arguments(ARG "" "PACKAGE;DESTINATION" "DIRECTORIES;FILES" ${ARGN})
  find_program(ZV_NPM npm REQUIRED)
  set(npm_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-npm")
  set(package_dir "${npm_dir}/node_modules/${ARG_PACKAGE}")
  set(installed "${npm_dir}/installed.stamp")
  file(MAKE_DIRECTORY "${npm_dir}")
  add_custom_command(
    OUTPUT "${installed}"
    COMMAND ${CMAKE_COMMAND} -E copy
            "${CMAKE_CURRENT_SOURCE_DIR}/package.json"
            "${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json"
            "${npm_dir}"
    COMMAND ${ZV_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
    COMMAND ${CMAKE_COMMAND} -E touch "${installed}"
    WORKING_DIRECTORY "${npm_dir}"
    DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/package.json" "${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json"
    COMMENT "Installing ${ARG_PACKAGE} from the npm registry"
    VERBATIM)

  set(destination "${ZV_PLATFORM_STORAGE_BINARY_DIR}/${ARG_DESTINATION}")
  set(copies)
  foreach(dir IN LISTS ARG_DIRECTORIES)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_directory "${package_dir}/${dir}" "${destination}/${dir}")
  endforeach()
  foreach(file IN LISTS ARG_FILES)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy "${package_dir}/${file}" "${destination}/${file}")
  endforeach()
  set(copied "${CMAKE_CURRENT_BINARY_DIR}/${target}.copied")
  add_custom_command(
    OUTPUT "${copied}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${destination}"
    ${copies}
    COMMAND ${CMAKE_COMMAND} -E touch "${copied}"
    DEPENDS "${installed}"
    COMMENT "Copying ${ARG_PACKAGE} into ${ARG_DESTINATION}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${copied}")
endfunction()
