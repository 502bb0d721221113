# Lua 5.1.5 from the Debian source package that scripts/setup unpacks into
# third_party/lua5.1. The engine runs Lua with single-precision numbers, so
# luaconf.h is patched here, in the build tree, never in the source:
#   LUA_NUMBER float, LUA_NUMBER_FMT "%.9g", LUA_NUMBER_SCAN "%f",
#   LUA_NUMBER_DOUBLE undefined;
# and lua_number2int and lua_number2integer give the lowest integer for a number
# outside the integer's range (infinities, NaN) instead of casting it, which is
# undefined behaviour in C; the lowest integer is what x86 gives, so results stay
# as they were (lua_Integer is a 64-bit long here). ltable.c is patched too, see
# below.

set(LUA_SOURCE_DIR ${PROJECT_SOURCE_DIR}/third_party/lua5.1/src CACHE PATH "Lua 5.1.5 sources")
if(NOT EXISTS ${LUA_SOURCE_DIR}/lua.h)
  message(FATAL_ERROR "Lua 5.1.5 source not found in ${LUA_SOURCE_DIR}: run scripts/setup")
endif()

# lua.h includes "luaconf.h" from its own folder, so the sources are copied
# into the build tree and the copy of luaconf.h is the patched one.
set(LUA_PATCHED_DIR ${CMAKE_BINARY_DIR}/lua5.1)
file(GLOB lua_files ${LUA_SOURCE_DIR}/*.c ${LUA_SOURCE_DIR}/*.h)
set(LUA_PATCHED_FILES luaconf.h ltable.c)
foreach(f ${lua_files})
  get_filename_component(n ${f} NAME)
  if(NOT n IN_LIST LUA_PATCHED_FILES)
    configure_file(${f} ${LUA_PATCHED_DIR}/${n} COPYONLY)
  endif()
endforeach()

# lua_patch(<file> "<from>|<to>"...): writes the file with each text replaced.
function(lua_patch name)
  file(READ ${LUA_SOURCE_DIR}/${name} text)
  foreach(pair ${ARGN})
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: cannot find '${from}' to patch")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
  endforeach()
  file(WRITE ${LUA_PATCHED_DIR}/${name}.new "${text}")
  file(COPY_FILE ${LUA_PATCHED_DIR}/${name}.new ${LUA_PATCHED_DIR}/${name} ONLY_IF_DIFFERENT)
endfunction()

lua_patch(luaconf.h
    "#define LUA_NUMBER_DOUBLE|/* LUA_NUMBER_DOUBLE undefined: numbers are float */"
    "#define LUA_NUMBER\tdouble|#define LUA_NUMBER\tfloat"
    "#define LUA_NUMBER_SCAN\t\t\"%lf\"|#define LUA_NUMBER_SCAN\t\t\"%f\""
    "#define LUA_NUMBER_FMT\t\t\"%.14g\"|#define LUA_NUMBER_FMT\t\t\"%.9g\""
    "#define lua_number2int(i,d)\t((i)=(int)(d))|#define lua_number2int(i,d)\t((i)=((d) >= -2147483648.0f && (d) < 2147483648.0f) ? (int)(d) : INT_MIN)"
    "#define lua_number2integer(i,d)\t((i)=(lua_Integer)(d))|#define lua_number2integer(i,d)\t((i)=((d) >= -9223372036854775808.0f && (d) < 9223372036854775808.0f) ? (lua_Integer)(d) : LONG_MIN)")
# The array-part test of an integer key subtracts 1 before going unsigned, which
# overflows for the lowest int; subtracting after gives the same test.
lua_patch(ltable.c
    "if (cast(unsigned int, key-1) < cast(unsigned int, t->sizearray))|if (cast(unsigned int, key) - 1u < cast(unsigned int, t->sizearray))")

file(GLOB LUA_C_SOURCES ${LUA_PATCHED_DIR}/*.c)
list(FILTER LUA_C_SOURCES EXCLUDE REGEX "/(lua|luac|print)\\.c$")
add_library(lua51 STATIC ${LUA_C_SOURCES})
target_include_directories(lua51 PUBLIC ${LUA_PATCHED_DIR})
target_compile_definitions(lua51 PRIVATE LUA_USE_POSIX)
target_compile_options(lua51 PRIVATE -w)
set_target_properties(lua51 PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
target_link_libraries(lua51 PUBLIC m)
if(TUMBLE_SANITIZE)
  # Not part of GCC's -fsanitize=undefined; Lua converts numbers to integers often.
  target_compile_options(lua51 PRIVATE -fsanitize=float-cast-overflow -fno-sanitize-recover=float-cast-overflow)
endif()
