# The version that the images carry, and the zip that users install from:
# `cmake --build build --target package` makes
# build/Tavrel_Chapter-<version>.zip with the Japanese readme and the licence
# at its top level and, in a folder per architecture (x86/, x64/), the
# plug-in and the console programs of that build. The other architecture's
# images come from the build folder named by TAVREL_PACKAGE_WITH, built
# before this package is made (scripts/build.sh does both).
set(TAVREL_PACKAGE_WITH "" CACHE PATH "Build folder of the other architecture, whose images the package holds too")

# The project's VERSION, for every .rc file: generated/Version.h.
set(TAVREL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/res/Version.h.in ${TAVREL_GENERATED_DIR}/Version.h @ONLY)
add_library(tavrel_version INTERFACE)
target_include_directories(tavrel_version INTERFACE ${TAVREL_GENERATED_DIR})
# Every image that compiles res/Tavrel_Chapter.rc links the resources' layer.
target_link_libraries(tavrel_res INTERFACE tavrel_version)

# Each program in console/ gets a version block of its own and goes into the
# package, so a program added there needs nothing here but, at most, its
# description.
set(TAVREL_DESCRIPTION_Tavrel_ChapterExport "チャプターファイルを動画ツールのチャプター形式に書き出す")
set(TAVREL_DESCRIPTION_Tavrel_ChapterImport "チャプターリストをチャプターファイルに読み込む")

function(tavrel_console_programs out)
  get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/console PROPERTY BUILDSYSTEM_TARGETS)
  set(programs)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND programs ${target})
    endif()
  endforeach()
  set(${out} ${programs} PARENT_SCOPE)
endfunction()

function(tavrel_console_version target)
  get_target_property(TAVREL_PROGRAM ${target} OUTPUT_NAME)
  if(NOT TAVREL_PROGRAM)
    set(TAVREL_PROGRAM ${target})
  endif()
  set(TAVREL_PROGRAM_DESCRIPTION "${TAVREL_DESCRIPTION_${target}}")
  if(NOT TAVREL_PROGRAM_DESCRIPTION)
    set(TAVREL_PROGRAM_DESCRIPTION "Tavrel_Chapter のコンソールプログラム")
  endif()
  set(rc ${TAVREL_GENERATED_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/res/ConsoleVersion.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  target_link_libraries(${target} PRIVATE tavrel_version)
endfunction()

tavrel_console_programs(TAVREL_CONSOLE_PROGRAMS)
foreach(program ${TAVREL_CONSOLE_PROGRAMS})
  tavrel_console_version(${program})
endforeach()

# The readme and the licence as Windows' own editors show them: CR LF, and
# the readme in UTF-8 with a byte-order mark.
set(TAVREL_PACKAGE_STAGE ${CMAKE_BINARY_DIR}/package)
string(ASCII 239 187 191 TAVREL_UTF8_BOM)
configure_file(${PROJECT_SOURCE_DIR}/package/Tavrel_Chapter.txt.in
  ${TAVREL_PACKAGE_STAGE}/Tavrel_Chapter.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE.txt ${TAVREL_PACKAGE_STAGE}/LICENSE.txt
  @ONLY NEWLINE_STYLE CRLF)

# The images as they were built, byte for byte: no import library, no strip.
install(FILES $<TARGET_FILE:Tavrel_Chapter> DESTINATION ${TAVREL_ARCH})
foreach(program ${TAVREL_CONSOLE_PROGRAMS})
  install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${TAVREL_ARCH})
endforeach()

# What this build puts into the package, for the package's test in whichever
# build makes it: the architecture, the objdump that reads its images, and
# the images.
set(images $<TARGET_FILE:Tavrel_Chapter>)
foreach(program ${TAVREL_CONSOLE_PROGRAMS})
  list(APPEND images $<TARGET_FILE:${program}>)
endforeach()
list(JOIN images "\nimage " image_lines)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package-images.txt
  CONTENT "arch ${TAVREL_ARCH}\nobjdump ${CMAKE_OBJDUMP}\nimage ${image_lines}\n")
install(FILES ${TAVREL_PACKAGE_STAGE}/Tavrel_Chapter.txt ${TAVREL_PACKAGE_STAGE}/LICENSE.txt
  DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "Tavrel_Chapter project")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(TAVREL_PACKAGE_FILE ${PROJECT_NAME}-${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${TAVREL_PACKAGE_FILE})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE.txt)
if(TAVREL_PACKAGE_WITH)
  # Both builds install into the one staging folder; the readme and the
  # licence, the same in both, come from this one last.
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${TAVREL_PACKAGE_WITH};${PROJECT_NAME};ALL;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
endif()
include(CPack)

if(TAVREL_BUILD_TESTS AND TAVREL_PACKAGE_WITH)
  # Checked on the build machine: scripts/build.sh makes the package after
  # the images of both builds, and the test fails on a package older than
  # what was built. Only the build that makes the package has this test.
  add_test(NAME Package.ZipContents
    COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/package/check-package.py
            --zip ${CMAKE_BINARY_DIR}/${TAVREL_PACKAGE_FILE}.zip
            --version ${PROJECT_VERSION}
            --source ${PROJECT_SOURCE_DIR}
            ${CMAKE_BINARY_DIR}/package-images.txt ${TAVREL_PACKAGE_WITH}/package-images.txt)
  # The readme as it goes into the zip: each paragraph one line, broken only
  # where Japanese line breaking allows.
  add_test(NAME Package.ReadmeLineBreaks
    COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/package/check-readme.py
            ${TAVREL_PACKAGE_STAGE}/Tavrel_Chapter.txt)
endif()
