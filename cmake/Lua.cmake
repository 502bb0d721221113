# Lua 5.1.5 from the Debian source package that scripts/setup unpacks into
# third_party/lua5.1. The engine runs Lua with single-precision numbers, so
# luaconf.h is patched here, in the build tree, never in the source:
#   LUA_NUMBER float, LUA_NUMBER_FMT "%.9g", LUA_NUMBER_SCAN "%f",
#   LUA_NUMBER_DOUBLE undefined.

set(LUA_SOURCE_DIR ${PROJECT_SOURCE_DIR}/third_party/lua5.1/src CACHE PATH "Lua 5.1.5 sources")
if(NOT EXISTS ${LUA_SOURCE_DIR}/lua.h)
  message(FATAL_ERROR "Lua 5.1.5 source not found in ${LUA_SOURCE_DIR}: run scripts/setup")
endif()

# lua.h includes "luaconf.h" from its own folder, so the sources are copied
# into the build tree and the copy of luaconf.h is the patched one.
set(LUA_PATCHED_DIR ${CMAKE_BINARY_DIR}/lua5.1)
file(GLOB lua_files ${LUA_SOURCE_DIR}/*.c ${LUA_SOURCE_DIR}/*.h)
foreach(f ${lua_files})
  get_filename_component(n ${f} NAME)
  if(NOT n STREQUAL "luaconf.h")
    configure_file(${f} ${LUA_PATCHED_DIR}/${n} COPYONLY)
  endif()
endforeach()
file(READ ${LUA_SOURCE_DIR}/luaconf.h conf)
foreach(pair
    "#define LUA_NUMBER_DOUBLE|/* LUA_NUMBER_DOUBLE undefined: numbers are float */"
    "#define LUA_NUMBER\tdouble|#define LUA_NUMBER\tfloat"
    "#define LUA_NUMBER_SCAN\t\t\"%lf\"|#define LUA_NUMBER_SCAN\t\t\"%f\""
    "#define LUA_NUMBER_FMT\t\t\"%.14g\"|#define LUA_NUMBER_FMT\t\t\"%.9g\"")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(FIND "${conf}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "luaconf.h: cannot find '${from}' to patch")
  endif()
  string(REPLACE "${from}" "${to}" conf "${conf}")
endforeach()
file(WRITE ${LUA_PATCHED_DIR}/luaconf.h.new "${conf}")
file(COPY_FILE ${LUA_PATCHED_DIR}/luaconf.h.new ${LUA_PATCHED_DIR}/luaconf.h ONLY_IF_DIFFERENT)

file(GLOB LUA_C_SOURCES ${LUA_PATCHED_DIR}/*.c)
list(FILTER LUA_C_SOURCES EXCLUDE REGEX "/(lua|luac|print)\\.c$")
add_library(lua51 STATIC ${LUA_C_SOURCES})
target_include_directories(lua51 PUBLIC ${LUA_PATCHED_DIR})
target_compile_definitions(lua51 PRIVATE LUA_USE_POSIX)
target_compile_options(lua51 PRIVATE -w)
set_target_properties(lua51 PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
target_link_libraries(lua51 PUBLIC m)
