# cmake -DSOURCE=... -DBINARY=... -DCC=... -DCXX=... -DTARGETS=a,b,c -P build_with_clang.cmake
# Configures the project with clang in a build of its own and builds only
# the fuzz targets.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DOBELISK_TESTS=OFF -DOBELISK_BENCH=OFF
          -DOBELISK_SANITIZE=OFF
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the clang build failed")
endif()
string(REPLACE "," ";" targets "${TARGETS}")
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target ${targets} -j2
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets with clang failed")
endif()
