# The control page's tests. The screenshots need an X display: scripts/control_screenshots.sh.
quilmara_engine_test(control_test control_fixture.cpp control_page_test.cpp
                     control_startup_test.cpp control_messages_test.cpp control_settings_test.cpp
                     control_screenshot_test.cpp)
