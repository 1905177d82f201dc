# Configures, in a scratch folder WORK_DIR, the project in OUTER_DIR, which
# takes the repository at SOURCE_DIR in with add_subdirectory; builds the
# library target, the dataset tool and the outer project's program linked
# against the library, and runs both. Offline and quick: the library is built
# without optimisation, and no tests or measuring tools are built with it.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../RunStep.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
set(build "${WORK_DIR}/build")
run_step("configuring the outer project" "${CMAKE_COMMAND}" -S "${OUTER_DIR}" -B "${build}"
  -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DBLENDROWS_DIR=${SOURCE_DIR}")
# Only the parts named, on the four processors that the test claims of
# ctest's share (its PROCESSORS property).
run_step("building the outer project" "${CMAKE_COMMAND}" --build "${build}" --parallel 4
  --target blendrows_lib dataset outer)
foreach(built blendrows/libblendrows.a blendrows/dataset outer)
  if(NOT EXISTS "${build}/${built}")
    message(FATAL_ERROR "not built: ${built}")
  endif()
endforeach()
run_step("running the tool" "${build}/blendrows/dataset" --version)
if(NOT step_output MATCHES "^dataset ")
  message(FATAL_ERROR "dataset --version printed: ${step_output}")
endif()
run_step("running the outer program" "${build}/outer" "${WORK_DIR}/saved.dat")
file(REMOVE_RECURSE "${WORK_DIR}")
