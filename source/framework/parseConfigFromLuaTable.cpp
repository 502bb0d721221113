/*
 * Overlays a script's settings on a configuration that already holds defaults. The small readers
 * test a key's type before they touch the field, so a missing or mistyped key keeps its default.
 * Scalars overwrite, whereas the two lists append to what is there, so parsing a second table into
 * the same configuration adds to them.
 */
#include "framework/parseConfigFromLuaTable.h"

#include "lua/LuaTable.h"

#include <climits>
#include <cmath>
#include <string>

namespace framework
{

namespace
{

// A NaN leaves the field as it was; out-of-range values clamp.
void readInt(const lua::LuaTable& table, const char* key, int& field)
{
    if (!table.isNumber(key))
        return;
    // Drops the fraction first: 59.9 gives 59 and -0.5 gives 0.
    const double value = std::trunc(double(table.getNumber(key)));
    if (std::isnan(value))
        return;
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. A width of 3e9 becomes INT_MAX.
    if (value <= double(INT_MIN))
        field = INT_MIN;
    else if (value >= double(INT_MAX))
        field = INT_MAX;
    else
        field = int(value);
}

void readBool(const lua::LuaTable& table, const char* key, bool& field)
{
    // Only a real boolean counts; a number such as 1 leaves the field alone.
    if (table.isBoolean(key))
        field = table.getBoolean(key);
}

void readString(const lua::LuaTable& table, const char* key, std::string& field)
{
    if (table.isString(key))
        field = table.getString(key);
}

gr::Context::OrientationType orientationFromDegrees(float degrees)
{
    // Compared after truncation, so 90.5 is 90; NaN and huge values are none of them.
    if (!(std::fabs(degrees) < 1e6f))
        return gr::Context::ORIENTATION_0;
    // Angles are matched exactly and not reduced to one turn, so -90 and 450 both give
    // ORIENTATION_0.
    switch (int(degrees)) {
    case 90:
        return gr::Context::ORIENTATION_90;
    case 180:
        return gr::Context::ORIENTATION_180;
    case 270:
        return gr::Context::ORIENTATION_270;
    default:
        return gr::Context::ORIENTATION_0;
    }
}

} // namespace

void parseConfigFromLuaTable(App::Configuration& config, const lua::LuaTable& table)
{
    readString(table, "name", config.name);
    readInt(table, "width", config.width);
    readInt(table, "height", config.height);
    readInt(table, "bits", config.bits);
    readBool(table, "fullscreen", config.fullscreen);
    readBool(table, "showCursor", config.showCursor);
    readBool(table, "depthbuffer", config.depthbuffer);
    readBool(table, "stencilbuffer", config.stencilbuffer);
    readBool(table, "captureMouse", config.captureMouse);
    readString(table, "dllPath", config.dllPath);
    readInt(table, "iconResourceID", config.iconResourceID);
    readBool(table, "debugMemoryAllocs", config.debugMemoryAllocs);
    // A number that is no known angle still overwrites the field, with ORIENTATION_0; only a
    // missing or non-numeric value keeps the default.
    if (table.isNumber("orientation"))
        config.orientation = orientationFromDegrees(table.getNumber("orientation"));
    if (table.isTable("autoOrientations")) {
        const lua::LuaTable list = table.getTable("autoOrientations");
        // Lua lists start at 1. A list of 90, 180, true, 270 adds two orientations, because the
        // boolean ends the loop.
        for (int i = 1; list.isNumber(i); ++i)
            config.autoOrientations.push_back(orientationFromDegrees(list.getNumber(i)));
    }
    readInt(table, "framerate", config.framerate);
    readString(table, "publisher", config.publisher);
    readString(table, "product", config.product);
    if (table.isTable("renderer")) {
        const lua::LuaTable list = table.getTable("renderer");
        for (int i = 1; list.isString(i); ++i) {
            const std::string name = list.getString(i);
            // Looks the name up among the context's own platform names. A name that matches none
            // adds nothing and the outer loop goes on, so the order of the known ones is
            // preserved.
            for (int p = 0; p < gr::Context::PLATFORM_COUNT; ++p) {
                const auto platform = gr::Context::PlatformType(p);
                if (name == gr::Context::getString(platform)) {
                    config.renderer.push_back(platform);
                    break;
                }
            }
        }
    }
    readBool(table, "singleton", config.singleton);
}

} // namespace framework
