# The browser build (emscripten): the same targets the native build gets from pkg-config, made
# from emscripten's own libraries and what scripts/web.sh puts under build/web-deps/.
set(BRAKEFIN_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps" CACHE PATH "Libraries built for the browser")
set(BRAKEFIN_TESTS OFF CACHE BOOL "" FORCE)
set(BRAKEFIN_BENCH OFF CACHE BOOL "" FORCE)

# The code reports errors with exceptions (parse errors, component failures caught by the world);
# emscripten's default turns a throw into an abort.
target_compile_options(brakefin_flags INTERFACE -fexceptions)
target_link_options(brakefin_flags INTERFACE -fexceptions)
# clang 14 warns that the <experimental/coroutine> names it finds through engine/core/Coroutine.h
# will go; they are the only ones its libc++ has.
target_compile_options(brakefin_flags INTERFACE -Wno-deprecated-experimental-coroutine)

function(brakefin_web_library name)
    cmake_parse_arguments(arg "" "" "INCLUDES;LIBS;LINK" ${ARGN})
    add_library(${name} INTERFACE IMPORTED GLOBAL)
    if(arg_INCLUDES)
        set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}")
    endif()
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${arg_LIBS}" INTERFACE_LINK_OPTIONS "${arg_LINK}")
endfunction()

set(bullet "${BRAKEFIN_WEB_DEPS}/bullet")
brakefin_web_library(PkgConfig::BULLET INCLUDES "${bullet}/include/bullet"
    LIBS "${bullet}/lib/libBulletDynamics.a;${bullet}/lib/libBulletCollision.a;${bullet}/lib/libLinearMath.a")
# Window, GL context and input come from the browser (engine/platform/web), not SDL.
brakefin_web_library(PkgConfig::SDL2)
brakefin_web_library(PkgConfig::GLES LINK "-sMAX_WEBGL_VERSION=2;-sMIN_WEBGL_VERSION=2")
brakefin_web_library(PkgConfig::OPENAL LIBS "-lopenal")
# The settings store keeps its records in the browser's storage; HTTP goes through fetch.
brakefin_web_library(PkgConfig::SQLITE)
brakefin_web_library(PkgConfig::CURL LINK "-sFETCH=1")
# Header-only libraries: Debian's headers, seen through a folder that holds only them.
brakefin_web_library(glm::glm INCLUDES "${BRAKEFIN_WEB_DEPS}/include")
brakefin_web_library(nlohmann_json::nlohmann_json INCLUDES "${BRAKEFIN_WEB_DEPS}/include")
brakefin_web_library(Threads::Threads)
set(STB_INCLUDE_DIR "${BRAKEFIN_WEB_DEPS}/include/stb")

# Sources that speak to a desktop library; each has a browser counterpart in a web/ folder beside it.
set(BRAKEFIN_NATIVE_ONLY_SOURCES
    engine/platform/App.cpp engine/platform/FrameLoop.cpp engine/platform/OffscreenContext.cpp engine/platform/GlContext.cpp
    engine/net/HttpClient.cpp engine/net/Url.cpp engine/storage/KeyValueStore.cpp engine/audio/SoundFile.cpp)

# Layers are linked whole (see brakefin_link_layers); CMake knows no such feature for emscripten.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# The page's program: the .js loader, the .wasm and the baked resources packed beside them,
# loaded by web/index.html. It runs in the page, and under node for the headless bot.
set(BRAKEFIN_WEB_RESOURCES "${PROJECT_SOURCE_DIR}/build/default/resources" CACHE PATH "Baked resources packed into the page")
set(BRAKEFIN_WEB_FONTS "${PROJECT_SOURCE_DIR}/build/web-deps/fonts" CACHE PATH "The text faces packed into the page (scripts/web.sh cuts them)")
function(brakefin_web_executable target)
    target_link_options(${target} PRIVATE
        -sENVIRONMENT=web,node -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
        -sFETCH=1 -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2
        "SHELL:--preload-file ${BRAKEFIN_WEB_RESOURCES}@/resources"
        # The packed sounds are decoded by the browser while the page loads.
        --use-preload-plugins "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/engine/audio/web/SoundDecoder.js"
        # The text faces, at the paths engine/ui/Font.h reads them from on Debian.
        "SHELL:--preload-file ${BRAKEFIN_WEB_FONTS}/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
        "SHELL:--preload-file ${BRAKEFIN_WEB_FONTS}/DroidSansFallbackFull.ttf@/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        "${PROJECT_SOURCE_DIR}/engine/audio/web/SoundDecoder.js" "${BRAKEFIN_WEB_FONTS}/DejaVuSans.ttf" "${BRAKEFIN_WEB_FONTS}/DroidSansFallbackFull.ttf")
endfunction()
