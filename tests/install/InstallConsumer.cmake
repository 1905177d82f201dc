# Installs the build tree BUILD_DIR into a scratch prefix below WORK_DIR, checks
# what landed there, then configures, builds and runs the project in
# CONSUMER_DIR against it with find_package(blendrows): a program of its own,
# and the two tools built from a copy of APPS_DIR that holds nothing of the
# library's, so that they find the library's headers only where it installed
# them, its public ones. Offline and quick.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../RunStep.cmake")

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
run_step("install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

file(GLOB_RECURSE libraries "${prefix}/*/libblendrows.a")
file(GLOB_RECURSE configs "${prefix}/*/blendrowsConfig.cmake")
foreach(found libraries configs)
  if(NOT ${found})
    message(FATAL_ERROR "nothing installed for ${found}")
  endif()
endforeach()
foreach(file bin/blendrows include/Working/FileHandler/FileTools.h
             include/Working/DataTools/DataManip/DataManip.h share/man/man1/blendrows.1)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The headers installed are the library's contract, and nothing internal.
file(GLOB_RECURSE installed_headers RELATIVE "${prefix}/include" "${prefix}/include/*.h")
list(SORT installed_headers)
set(public_headers ${PUBLIC_HEADERS})
list(SORT public_headers)
if(NOT installed_headers STREQUAL public_headers)
  message(FATAL_ERROR "installed headers: ${installed_headers}\nthe library's public headers: ${public_headers}")
endif()

set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=address,undefined")
endif()
if(TSAN)
  set(flags "-fsanitize=thread")
endif()
file(COPY "${APPS_DIR}" DESTINATION "${WORK_DIR}/tools")
run_step("configuring the consumer" "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build"
  -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_PREFIX_PATH=${prefix}"
  "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_EXE_LINKER_FLAGS=${flags}" "-DTOOLS_ROOT=${WORK_DIR}/tools")
run_step("building the consumer" "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" --parallel 4)
run_step("running the consumer" "${WORK_DIR}/build/consumer")
run_step("running blendrows built against the installation" "${WORK_DIR}/build/blendrows_installed" --version)
run_step("running dataset built against the installation" "${WORK_DIR}/build/dataset_installed" --version)
file(REMOVE_RECURSE "${WORK_DIR}")
