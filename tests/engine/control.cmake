# The control page's tests. The screenshots need an X display: scripts/control_screenshots.sh.
quilmara_engine_test(control_test control_fixture.cpp control_page_test.cpp
                     control_startup_test.cpp control_messages_test.cpp control_settings_test.cpp
                     control_screenshot_test.cpp control_pointer_test.cpp
                     control_closing_test.cpp control_file_test.cpp
                     control_power_test.cpp control_remember_test.cpp control_list_test.cpp
                     control_language_test.cpp control_fit_test.cpp)
# Real pointer input through the engine's input widget.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
target_link_libraries(control_test PRIVATE Qt6::Test)
target_compile_definitions(control_test PRIVATE
  QUILMARA_SETTINGS_TABLE_BUNDLE="${QUILMARA_SETTINGS_TABLE_BUNDLE}")
add_dependencies(control_test quilmara_settings_table_bundle)

# Every text fits at 150 % too: the same checks with the window's logical pixels scaled.
add_test(NAME ControlFitTest.At150Percent
         COMMAND $<TARGET_FILE:control_test> --gtest_filter=Languages/ControlFitTest.*)
set_tests_properties(ControlFitTest.At150Percent PROPERTIES
  ENVIRONMENT "QTWEBENGINE_DISABLE_SANDBOX=1;QT_SCALE_FACTOR=1.5" TIMEOUT 120 LABELS display)

# The same pictures under a private X server, so that the test command takes them too.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME ControlScreenshotTest.UnderAnXServer
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:control_test>
                   --gtest_filter=ControlScreenshotTest.*)
  set_tests_properties(ControlScreenshotTest.UnderAnXServer PROPERTIES
    ENVIRONMENT "QTWEBENGINE_DISABLE_SANDBOX=1;QUILMARA_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/screenshots"
    FAIL_REGULAR_EXPRESSION "SKIPPED \\]" TIMEOUT 120 LABELS display)
  # The file dialog as it shows on a desktop.
  add_test(NAME ControlFileTest.UnderAnXServer
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:control_test>
                   --gtest_filter=*ControlFileTest.*:*ControlBadFileTest.*)
  set_tests_properties(ControlFileTest.UnderAnXServer PROPERTIES
    ENVIRONMENT "QTWEBENGINE_DISABLE_SANDBOX=1" TIMEOUT 300 LABELS display)
endif()
