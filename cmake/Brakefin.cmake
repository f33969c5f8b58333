# Helpers shared by every layer's CMakeLists.

# A layer library holds every source under its folder. New files need no CMake edit. Sources in a
# web/ folder are the browser's counterparts of the files cmake/Web.cmake lists as native only.
function(brakefin_layer name dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    if(EMSCRIPTEN)
        foreach(native IN LISTS BRAKEFIN_NATIVE_ONLY_SOURCES)
            list(REMOVE_ITEM sources "${PROJECT_SOURCE_DIR}/${native}")
        endforeach()
    else()
        list(FILTER sources EXCLUDE REGEX "/web/[^/]*\\.cpp$")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE brakefin_flags)
endfunction()

# The code that runs for every body, bone or transform in every physics step is built at -O3 in
# the optimised native builds: the ragdoll drives run about 10 % faster, with the same results
# bit for bit. Only these folders and files: at -O3 GCC 12 reports false -Wrestrict and
# -Wmaybe-uninitialized warnings in string-heavy code elsewhere. The browser build keeps its own
# level, which its download size depends on.
function(brakefin_hot_folders dir)
    if(EMSCRIPTEN)
        return()
    endif()
    foreach(entry IN LISTS ARGN)
        if(entry MATCHES "\\.cpp$")
            set(sources "${dir}/${entry}")
        else()
            file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/${entry}/*.cpp")
        endif()
        set_property(SOURCE ${sources} APPEND PROPERTY COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo>:-O3>")
    endforeach()
endfunction()

# Component types register themselves from static initialisers, so layer libraries are linked
# whole: otherwise the linker drops registrations that nothing references by name. List every
# layer the target uses (game needs services and engine; services needs engine).
function(brakefin_link_layers target)
    foreach(layer IN LISTS ARGN)
        target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
    endforeach()
    target_link_libraries(${target} PRIVATE brakefin_flags)
endfunction()
