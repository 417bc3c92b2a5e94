# The overlay page's tests; the driver is shared with the flash benchmark.
add_library(quilmara_overlay_driver overlay_driver.cpp)
target_link_libraries(quilmara_overlay_driver PUBLIC quilmara_engine_harness)
quilmara_target_defaults(quilmara_overlay_driver)

quilmara_engine_test(overlay_test overlay_fixture.cpp overlay_scheduler_test.cpp
                     overlay_render_test.cpp overlay_paint_test.cpp overlay_frames_test.cpp
                     overlay_fit_test.cpp overlay_gate_test.cpp)
target_link_libraries(overlay_test PRIVATE quilmara_overlay_driver)
