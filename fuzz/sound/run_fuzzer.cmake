# cmake -DFUZZER=... -DSCRATCH=... -DCORPUS=... -DDICT=... -DSECONDS=... -P run_fuzzer.cmake
# One time-bounded libFuzzer run; fails when the fuzzer finds a fault.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(
  COMMAND ${FUZZER} ${SCRATCH} ${CORPUS} -dict=${DICT} -max_len=16384 -timeout=10
          -max_total_time=${SECONDS} -print_final_stats=1
  WORKING_DIRECTORY ${SCRATCH}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${result}); the input is in ${SCRATCH}")
endif()
