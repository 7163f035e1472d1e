# The Windows installer (CPack's NSIS generator): the program with the Qt, keyring and MinGW libraries
# it loads and Qt's plug-ins beside it, a Start-menu entry, an uninstaller, and the machine's settings
# folder under ProgramData with permissions of its own.

# Qt's libraries and plug-ins as the cross-built Qt names them: the SVG icon engine draws the window's
# icon, and takes the SVG library and its image format with it.
foreach(module Core Gui Widgets Svg)
    install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
install(FILES $<TARGET_FILE:Qt6::QSvgIconPlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/iconengines)
install(FILES $<TARGET_FILE:Qt6::QSvgPlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/imageformats)
# The keyring library (Windows' Credential Manager through QtKeychain).
install(FILES $<TARGET_FILE:qt6keychain> DESTINATION ${CMAKE_INSTALL_BINDIR})

# MinGW's C++ and thread runtimes, where the compiler finds them.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${runtime_path}")
        message(FATAL_ERROR "the compiler does not know where ${runtime} is")
    endif()
    install(FILES ${runtime_path} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
# The licences of the libraries it ships, kept beside the cross-built Qt by scripts/windows.sh: Qt's
# (the LGPL-3.0 and the GPL-3.0 it builds on) and QtKeychain's.
install(FILES ${QT6_INSTALL_PREFIX}/share/doc/qt6/LGPL-3.0-only.txt ${QT6_INSTALL_PREFIX}/share/doc/qt6/GPL-3.0-only.txt
    DESTINATION licenses/Qt)
install(FILES ${QT6_INSTALL_PREFIX}/share/doc/qtkeychain/COPYING DESTINATION licenses/QtKeychain)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Halvreton)
set(CPACK_PACKAGE_VENDOR "Halvreton developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal lookup and firmware report for call-metering terminals")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Halvreton)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# A 64-bit installer: the default 32-bit one does not run where only 64-bit Windows programs do.
# The machine's settings folder is made at the end of the installation.
set(CPACK_NSIS_DEFINES "Target amd64-unicode\n!include '${CMAKE_CURRENT_SOURCE_DIR}/windows-programdata.nsh'")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "Call HalvretonMachineSettingsFolder")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/halvreton.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/app/halvreton.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\halvreton.exe)
set(CPACK_NSIS_DISPLAY_NAME Halvreton)
set(CPACK_NSIS_PACKAGE_NAME Halvreton)
# The Start-menu entry.
set(CPACK_PACKAGE_EXECUTABLES halvreton Halvreton)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
include(CPack)
