-- A stand-in for the game host: runs the game script in a table that holds
-- the values the host publishes and records the natives it is called with.
-- Any other name the script reads is taken as a native and records its calls;
-- reading such a name as a value then fails loudly.
local dataRoot = ...
local host = {}
local calls = {}
local function record(name, ...)
    calls[#calls + 1] = { name = name, args = { ... } }
end

local function readTable(path)
    local chunk = assert(loadfile(dataRoot .. "/" .. path))
    local t = {}
    setfenv(chunk, t)
    chunk()
    return t
end

host.screenWidth, host.screenHeight = 1280, 720
host.keyPressed, host.keyReleased, host.keyHold = {}, {}, {}
host.cursor = { x = 0, y = 0 }
host.touches, host.touchcount = {}, 0
host.objects = {}
host.settings, host.highscores, host.bi_data = {}, {}, {}
host.imagePath, host.fontPath, host.audioPath = "images", "fonts", "audio"
host.localizationPath, host.levelPath, host.scriptPath = "localization", "levels", "scripts"
host.commonScriptPath, host.deviceModel = "common/scripts/game", "osx"
host.starTable = readTable("scripts/starLimits.lua")
host.blockTable = readTable("scripts/blocks.lua")
host.hasMovingObjects = false
host._G = _G

local function mirror(name, sprite, x, y, fields)
    local m = { name = name, sprite = sprite, x = x, y = y, angle = 0, xVel = 0, yVel = 0 }
    for k, v in pairs(fields) do m[k] = v end
    host.objects.world[name] = m
end

function host.createBox(name, sprite, x, y, w, h, density, ...)
    record("createBox", name, sprite, x, y, w, h, density, ...)
    mirror(name, sprite, x, y, { type = "box", width = w, height = h, density = density })
end
function host.createCircle(name, sprite, x, y, r, density, f, e, projectile, z)
    record("createCircle", name, sprite, x, y, r, density, f, e, projectile, z)
    mirror(name, sprite, x, y, { type = "circle", radius = r, density = density })
end
function host.loadLevel(name, key)
    record("loadLevel", name, key)
    assert(type(host.objects.world) == "table" and type(host.deadBlocks) == "table", "tables missing at loadLevel")
    host.particleTable = readTable("scripts/particles.lua")
    local t = readTable(name:gsub("^/", "") .. ".lua")
    assert(t.filename == name:match("[^/]+$") .. ".lua")
    host.loadedObjects = t
end
function host.loadParticleFile()
    host.particleTable = readTable("scripts/particles.lua")
end
function host.getVelocity(name)
    local m = host.objects.world[name]
    if m then return m.xVel, m.yVel end
end
function host.getGameTimer() return 7 end
function host.isInFullScreenMode() return false end
function host.removeObject(name) record("removeObject", name) end

setmetatable(host, { __index = function(_, name)
    if type(name) ~= "string" or not name:match("^[a-z]") then return nil end
    return function(...) record(name, ...) end
end })

-- The resource interface and the particle system, both recording.
local function recorder(prefix, answers)
    return setmetatable({}, { __index = function(_, name)
        return function(...)
            record(prefix .. name, ...)
            local a = answers[name]
            if type(a) == "function" then return a(...) end
            return a
        end
    end })
end
res = recorder("res.", {
    getString = function(_, id) return id end,
    getStringWidth = function(text) return 10 * #text end,
    getFontHeight = 24,
    playAudio = 0,
})
particles = recorder("particles.", {
    addParticles = function(system)
        assert(host.particleTable.particles[system], "no particle system " .. tostring(system))
    end,
})

local game = assert(loadfile(dataRoot .. "/common/scripts/game/gamelogic.lua"))
setfenv(game, host)
game()
return host, calls
