# Start-up of the control page with growing message lists and imports of growing files, through
# the engine test harness.
if(TARGET quilmara_engine_harness)
  add_executable(control_bench control_bench.cpp)
  target_include_directories(control_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine)
  target_link_libraries(control_bench PRIVATE quilmara_engine_harness)
  quilmara_target_defaults(control_bench)

  # Importing growing files through the real file dialog.
  add_executable(import_bench import_bench.cpp)
  target_include_directories(import_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine)
  target_link_libraries(import_bench PRIVATE quilmara_engine_harness Qt6::Widgets)
  quilmara_target_defaults(import_bench)
endif()
