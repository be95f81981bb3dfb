# Installs the build tree into WORK_DIR/prefix and checks what arrived.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
set(prefix ${WORK_DIR}/prefix)
foreach(f bin/tessarine bin/tessarine-cli bin/skerrow
          share/applications/org.tessarine.Tessarine.desktop
          share/icons/hicolor/scalable/apps/org.tessarine.Tessarine.svg
          share/metainfo/org.tessarine.Tessarine.metainfo.xml
          share/man/man1/tessarine-cli.1)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND ${prefix}/bin/tessarine-cli --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT version MATCHES "^tessarine-cli [0-9]+\\.[0-9]+")
  message(FATAL_ERROR "installed tessarine-cli --version: rc ${rc}, output '${version}'")
endif()

file(READ ${prefix}/share/applications/org.tessarine.Tessarine.desktop desktop)
foreach(line "Exec=tessarine" "Icon=org.tessarine.Tessarine" "Type=Application")
  if(NOT desktop MATCHES "${line}")
    message(FATAL_ERROR "desktop file lacks ${line}")
  endif()
endforeach()
file(READ ${prefix}/share/metainfo/org.tessarine.Tessarine.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">org.tessarine.Tessarine.desktop</launchable>"
   OR metainfo MATCHES "@PROJECT_VERSION@")
  message(FATAL_ERROR "metainfo does not name the desktop file or lacks its version")
endif()
file(READ ${prefix}/share/icons/hicolor/scalable/apps/org.tessarine.Tessarine.svg icon)
if(NOT icon MATCHES "<svg")
  message(FATAL_ERROR "the icon is no SVG")
endif()
message(STATUS "install check passed: ${version}")
