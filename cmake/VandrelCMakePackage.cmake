# The CMake package that the command-line package installs for firmware
# builds: find_package(Vandrel) gives vandrel-cli, the device check library
# and vandrel_add_image (cmake/package/).
include(CMakePackageConfigHelpers)
set(vandrel_package_dir ${CMAKE_INSTALL_DATADIR}/cmake/Vandrel)
set(VANDREL_CLI_PATH ${CMAKE_INSTALL_BINDIR}/vandrel-cli${CMAKE_EXECUTABLE_SUFFIX})
set(VANDREL_DEVICE_DIR ${CMAKE_INSTALL_DATADIR}/vandrel/device)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/VandrelConfig.cmake.in
    ${CMAKE_BINARY_DIR}/package/VandrelConfig.cmake
    INSTALL_DESTINATION ${vandrel_package_dir}
    PATH_VARS VANDREL_CLI_PATH VANDREL_DEVICE_DIR)
# The package only runs a program and names sources: any architecture's
# firmware build may use it.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/VandrelConfigVersion.cmake
    COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/package/VandrelConfig.cmake ${CMAKE_BINARY_DIR}/package/VandrelConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/cmake/package/VandrelImage.cmake
    DESTINATION ${vandrel_package_dir} COMPONENT cli)
