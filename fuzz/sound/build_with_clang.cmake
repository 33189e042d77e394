# cmake -DSOURCE=... -DBINARY=... -DCC=... -DCXX=... -P build_with_clang.cmake
# Configures the project with clang in a build of its own and builds only
# the loader fuzz targets.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DOBELISK_TESTS=OFF -DOBELISK_BENCH=OFF
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the clang build failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target fuzz_module_loader fuzz_sample_loader -j2
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets with clang failed")
endif()
