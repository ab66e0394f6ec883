# The transport streams the clock tests read, made with ffmpeg on the build
# machine before they run.
add_test(NAME ClockStreams.Make
  COMMAND python3 ${dir}/make-streams.py ${CMAKE_BINARY_DIR}/tests/clock-streams)
set_tests_properties(ClockStreams.Make PROPERTIES FIXTURES_SETUP clock_streams TIMEOUT 120)
set(area_fixtures clock_streams)
