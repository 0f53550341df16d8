# vantrel_fuzz_target(NAME SOURCE LIBS... CORPUS dir [MUTATIONS n])
#
# With VANTREL_FUZZ=ON (clang) the whole build is instrumented for coverage
# and checked by AddressSanitizer and UndefinedBehaviorSanitizer, so that the
# libraries a target drives give the fuzzer its feedback and every ordinary
# program still links; each target is then a libFuzzer binary. Otherwise the
# target is linked with a small driver that runs every file of its seed
# corpus once, registered as a test, so that the ordinary and the sanitizer
# builds replay the corpus and every crash file kept in it. MUTATIONS adds a
# short fuzz run of n inputs made from the corpus: the driver's repeatable
# mutations in the ordinary builds (NAME_mutations), libFuzzer's own in the
# fuzzing build (NAME_fuzz_run, new inputs kept in the build folder).
if(VANTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VANTREL_FUZZ needs clang (configure with CXX=clang++ CC=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(vantrel_fuzz_target name source)
  cmake_parse_arguments(F "" "CORPUS;MUTATIONS" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(VANTREL_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    if(F_CORPUS AND F_MUTATIONS)
      set(_found ${CMAKE_CURRENT_BINARY_DIR}/${name}_found)
      file(MAKE_DIRECTORY ${_found})
      add_test(NAME ${name}_fuzz_run
        COMMAND ${name} -runs=${F_MUTATIONS} -seed=1 -artifact_prefix=${_found}/ ${_found} ${F_CORPUS})
    endif()
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    if(F_CORPUS)
      add_test(NAME ${name}_corpus COMMAND ${name} ${F_CORPUS})
    endif()
    if(F_CORPUS AND F_MUTATIONS)
      add_test(NAME ${name}_mutations COMMAND ${name} --mutations ${F_MUTATIONS} ${F_CORPUS})
    endif()
  endif()
endfunction()
