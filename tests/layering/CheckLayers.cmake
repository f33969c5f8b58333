# Fails when a source file includes across a layer the wrong way. The layers, lowest first:
# engine <- services <- game <- app; a layer may include its own headers and those of the layers
# below it. tools/, tests/ and bench/ sit above them all and are not checked.
#
#   cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake
cmake_policy(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()

set(layers engine services game app)
set(violations 0)
set(checked 0)
foreach(layer IN LISTS layers)
    list(FIND layers ${layer} rank)
    file(GLOB_RECURSE files LIST_DIRECTORIES false "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
    foreach(file IN LISTS files)
        math(EXPR checked "${checked} + 1")
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
            if(header MATCHES "^\\.\\./|/\\.\\./")
                message(SEVERE_WARNING "${file}: \"${header}\" climbs out of its folder; include by layer path")
                math(EXPR violations "${violations} + 1")
                continue()
            endif()
            string(REGEX MATCH "^[a-z]+" top "${header}")
            list(FIND layers "${top}" included_rank)
            if(included_rank GREATER rank)
                message(SEVERE_WARNING "${file}: ${layer} includes \"${header}\" from ${top}, a layer above it")
                math(EXPR violations "${violations} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "CheckLayers: no source files under ${SOURCE_DIR}")
endif()
if(violations GREATER 0)
    message(FATAL_ERROR "${violations} include(s) cross a layer the wrong way (engine <- services <- game <- app)")
endif()
message(STATUS "${checked} files: every include follows engine <- services <- game <- app")
