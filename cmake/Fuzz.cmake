# vantrel_fuzz_target(NAME SOURCE LIBS... CORPUS dir)
#
# With VANTREL_FUZZ=ON (clang) the target is a libFuzzer binary. Otherwise it
# is linked with a small driver that runs every file of its seed corpus once,
# registered as a test, so that the ordinary and the sanitizer builds replay
# the corpus and every crash file kept in it.
function(vantrel_fuzz_target name source)
  cmake_parse_arguments(F "" "CORPUS" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(VANTREL_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    if(F_CORPUS)
      add_test(NAME ${name}_corpus COMMAND ${name} ${F_CORPUS})
    endif()
  endif()
endfunction()
