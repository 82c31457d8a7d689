# What `cmake --install` puts under the prefix for other programs, in the
# component "runtime" (the game's Debian package takes only the component
# "game"): the static libraries, the headers a program's code includes, and
# the CMake package, so that a program's project says
#   find_package(quendrel_runtime REQUIRED)
#   target_link_libraries(program PRIVATE quendrel::runtime)
include(CMakePackageConfigHelpers)

set(runtime_libraries rt_runtime rt_session rt_terminal rt_files rt_display rt_console rt_strings rt_kernel
                      rt_platform)
if(QUENDREL_WINDOW)
  list(APPEND runtime_libraries rt_window)
endif()
# A program's own build need not use link-time optimisation: the installed
# libraries carry machine code beside the optimiser's form.
if(CMAKE_INTERPROCEDURAL_OPTIMIZATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  foreach(library IN LISTS runtime_libraries)
    target_compile_options(${library} PRIVATE -ffat-lto-objects)
  endforeach()
endif()
install(TARGETS ${runtime_libraries} EXPORT quendrel_runtime_targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)

# The program surface and what its declarations need; the front-ends, the
# frames, the threads and the Runtime itself stay inside.
set(program_headers
    console/clock.h
    console/display_state.h
    console/display_tables.h
    console/font_select.h
    console/image_table.h
    console/input_editor.h
    console/input_types.h
    console/key_codes.h
    console/key_events.h
    console/key_layer.h
    console/key_source.h
    console/key_traps.h
    console/mouse_ring.h
    console/screen.h
    console/screen_image.h
    console/text_output.h
    files/file_handles.h
    files/file_numbers.h
    files/file_system.h
    files/os_file.h
    files/screen_device.h
    files/text_files.h
    kernel/arg_flags.h
    kernel/emulated_memory.h
    kernel/error_codes.h
    kernel/fpu.h
    kernel/return_stack.h
    kernel/run_state.h
    kernel/runtime_errors.h
    platform/host_platform.h
    platform/platform.h
    platform/session_platform.h
    platform/wake_signal.h
    program_runtime.h
    session/session.h
    statements.h
    strings/format_using.h
    strings/number_text.h
    strings/string_functions.h
    strings/string_heap.h
)
foreach(header IN LISTS program_headers)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/runtime/${header} DESTINATION ${QUENDREL_INCLUDE_DIR}/runtime/${folder}
          COMPONENT runtime)
endforeach()

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quendrel_runtime)
install(EXPORT quendrel_runtime_targets NAMESPACE quendrel:: DESTINATION ${package_dir}
        FILE quendrel_runtime_targets.cmake COMPONENT runtime)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/quendrel_runtime-config.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/quendrel_runtime-config.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/quendrel_runtime-config-version.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quendrel_runtime-config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/quendrel_runtime-config-version.cmake
        DESTINATION ${package_dir} COMPONENT runtime)
