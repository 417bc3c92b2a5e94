# Start-up of the control page with growing message lists, through the engine test harness.
if(TARGET quilmara_engine_harness)
  add_executable(control_bench control_bench.cpp)
  target_include_directories(control_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine)
  target_link_libraries(control_bench PRIVATE quilmara_engine_harness)
  quilmara_target_defaults(control_bench)
endif()
