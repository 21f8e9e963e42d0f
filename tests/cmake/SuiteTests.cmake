# Read by ctest: lists a GoogleTest executable's suites and adds one test per suite, so that
# each suite runs in one process (the per-process start of a sanitized executable costs more
# than most single cases) while suites still run in parallel and stay apart. Further arguments
# "Suite=cost" give single long suites a cost of their own, so that they start first too.
function(mercanto_add_suites executable label timeout directory cost)
  execute_process(COMMAND "${executable}" --gtest_list_tests
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result
                  ERROR_QUIET TIMEOUT 120)
  if(NOT result EQUAL 0)
    add_test(${label}_NOT_LISTED "${executable}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # Suite lines start in the first column and end with a dot; a typed or parameterised
    # suite may carry a comment after it.
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      set(suite_cost ${cost})
      foreach(long IN LISTS ARGN)
        string(REPLACE "=" ";" pair "${long}")
        list(GET pair 0 long_suite)
        if(long_suite STREQUAL suite)
          list(GET pair 1 suite_cost)
        endif()
      endforeach()
      add_test("${suite}" "${executable}" "--gtest_filter=${suite}.*")
      set_tests_properties("${suite}" PROPERTIES LABELS "${label}" TIMEOUT "${timeout}"
                                               COST "${suite_cost}"
                                               WORKING_DIRECTORY "${directory}")
    endif()
  endforeach()
endfunction()
