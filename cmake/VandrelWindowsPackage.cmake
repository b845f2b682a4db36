# What the Windows zip and installer carry beside the programs, written into
# windows-package/ of the build folder with the same version, publisher and
# contact as the executables and the Debian packages: the installer's facts
# (installer-config.nsh) and the third-party notices. scripts/test-windows.sh
# stages them with the licence texts of dist/windows/licenses/.
set(vandrel_windows_package ${CMAKE_BINARY_DIR}/windows-package)
configure_file(${PROJECT_SOURCE_DIR}/dist/windows/installer-config.nsh.in
    ${vandrel_windows_package}/installer-config.nsh @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/dist/windows/THIRD-PARTY-NOTICES.txt.in
    ${vandrel_windows_package}/THIRD-PARTY-NOTICES.txt @ONLY)
