# Helpers shared by every folder's CMakeLists.txt.

# quillon_library(NAME [SHARED|STATIC] SOURCES ... [LINKS ...] [PRIVATE_LINKS ...])
# A library whose headers are included as "Folder/Header.h" from the source root.
# The export macro <NAME>_API comes from -D<NAME>_BUILDING when the library itself builds.
function(quillon_library name)
  cmake_parse_arguments(Q "SHARED;STATIC" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  set(kind SHARED)
  if(Q_STATIC)
    set(kind STATIC)
  endif()
  add_library(${name} ${kind} ${Q_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  string(TOUPPER ${name} upper)
  target_compile_definitions(${name} PRIVATE ${upper}_BUILDING)
  target_link_libraries(${name} PUBLIC ${Q_LINKS} PRIVATE ${Q_PRIVATE_LINKS})
endfunction()

# quillon_test(NAME SOURCES ... [LINKS ...] [GUI])
# A GoogleTest program run by ctest. The shared main starts a QCoreApplication
# (a QApplication on the offscreen platform with GUI).
function(quillon_test name)
  cmake_parse_arguments(Q "GUI" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  if(Q_GUI)
    target_link_libraries(${name} PRIVATE QuillonTestMainGui)
  else()
    target_link_libraries(${name} PRIVATE QuillonTestMain)
  endif()
  target_link_libraries(${name} PRIVATE ${Q_LINKS} GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLON_TEST=1"
    TIMEOUT 600)
  # Window tests: scripts/screenshots runs these for the screenshots they save.
  if(Q_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui)
  endif()
endfunction()

# quillon_fuzz(NAME SOURCE [LINKS ...])
# A fuzz target defining LLVMFuzzerTestOneInput. Under ctest it runs a fixed,
# seeded series of random inputs through the standalone driver; with
# QUILLON_LIBFUZZER (clang) it links against libFuzzer for open-ended runs by hand.
function(quillon_fuzz name source)
  cmake_parse_arguments(Q "" "" "LINKS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${Q_LINKS})
  if(QUILLON_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE QuillonFuzzDriver)
    add_test(NAME ${name} COMMAND ${name} --runs=20000)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# quillon_bench(NAME SOURCES ... [LINKS ...])
function(quillon_bench name)
  cmake_parse_arguments(Q "" "" "SOURCES;LINKS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${Q_SOURCES})
  target_link_libraries(${name} PRIVATE ${Q_LINKS} benchmark::benchmark)
endfunction()

# quillon_images(TARGET FOLDER)
# The bitmaps and icons a deliverable carries, Resources/Images/FOLDER/<kind>/<id>.svg,
# compiled into TARGET as :/quillon/<kind>/<id>.svg (Platform/Ui/Images.h finds them by id).
function(quillon_images target folder)
  set(root ${PROJECT_SOURCE_DIR}/Resources/Images/${folder})
  file(GLOB_RECURSE images CONFIGURE_DEPENDS RELATIVE ${root} ${root}/*.svg)
  set(files)
  foreach(image IN LISTS images)
    set_source_files_properties(${root}/${image} PROPERTIES QT_RESOURCE_ALIAS ${image})
    list(APPEND files ${root}/${image})
  endforeach()
  qt_add_resources(${target} "${target}Images" PREFIX "/quillon" FILES ${files})
endfunction()
