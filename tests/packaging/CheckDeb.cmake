# Builds the Debian package with cpack and checks its files and dependencies.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}")
endif()
file(GLOB debs ${WORK_DIR}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${debs}")
endif()

execute_process(COMMAND ${DPKG_DEB} -c ${debs} OUTPUT_VARIABLE contents RESULT_VARIABLE rc)
foreach(f ./usr/bin/tessarine ./usr/bin/tessarine-cli ./usr/bin/skerrow
          ./usr/share/applications/org.tessarine.Tessarine.desktop
          ./usr/share/icons/hicolor/scalable/apps/org.tessarine.Tessarine.svg
          ./usr/share/metainfo/org.tessarine.Tessarine.metainfo.xml ./usr/share/man/man1/tessarine-cli.1)
  string(FIND "${contents}" " ${f}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${f}:\n${contents}")
  endif()
endforeach()

execute_process(COMMAND ${DPKG_DEB} -I ${debs} OUTPUT_VARIABLE info RESULT_VARIABLE rc)
foreach(field "Package: tessarine" "Depends:.*libqt6core6" "Depends:.*libqt6widgets6" "Depends:.*qt6-qpa-plugins")
  if(NOT info MATCHES "${field}")
    message(FATAL_ERROR "package information lacks '${field}':\n${info}")
  endif()
endforeach()
message(STATUS "package check passed: ${debs}")
